// golden_argv_echo: writes each argument after the program name to standard
// output, each followed by a NUL byte, so that a test sees exactly what the
// program received.
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        std::size_t length = std::strlen(arg) + 1;  // with its NUL
        while (length > 0) {
            ssize_t written = ::write(STDOUT_FILENO, arg, length);
            if (written <= 0) return 1;
            arg += written;
            length -= static_cast<std::size_t>(written);
        }
    }
    return 0;
}
