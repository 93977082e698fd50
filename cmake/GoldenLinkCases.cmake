# GoldenLinkCases: links libraries of cases into a suite so that none of their
# cases is lost.
#
#   golden_link_cases(<target> <library>...)
#
# A GOLDEN_CASE registers itself when the program starts, from an object
# nothing else refers to. A linker takes from a static library only the
# members that something refers to, so the cases of a static library linked
# the ordinary way are left out, silently. Each static library named here is
# linked whole ($<LINK_LIBRARY:WHOLE_ARCHIVE,...>, CMake 3.24 or later);
# object libraries (always linked whole) and other kinds are linked as they
# are. The link is PRIVATE. Link a library of cases only through this call:
# CMake refuses a library linked both whole and the ordinary way into one
# target.
function(golden_link_cases target)
  if(NOT ARGN)
    message(FATAL_ERROR "golden_link_cases(${target}): name at least one library of cases")
  endif()
  foreach(library IN LISTS ARGN)
    set(type "")
    if(TARGET ${library})
      get_target_property(type ${library} TYPE)
    endif()
    if(type STREQUAL "STATIC_LIBRARY")
      target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
    else()
      target_link_libraries(${target} PRIVATE ${library})
    endif()
  endforeach()
endfunction()
