# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the
# "-posix" flavour, whose thread library gives std::thread and std::mutex).
# Executables run under Wine through scripts/wine-run.sh, which CTest uses as
# the emulator: cmake -S . -B target/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GOLDEN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GOLDEN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GOLDEN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${GOLDEN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GOLDEN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: the compiler's runtime and the thread library
# are linked in, so Wine (or a Windows machine) needs no mingw DLLs next to them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest starts every test executable through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
