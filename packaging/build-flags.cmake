# Release builds, which the Debian packages are made from, take the hardening
# flags a Debian package build would (fortified functions, the stack
# protector, relocations read-only and bound at start-up). The optimisation
# level stays CMake's Release one. Sanitizer and fuzzer builds keep theirs,
# and so do builds for another system, whose linker knows none of them.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS AND NOT CMAKE_CROSSCOMPILING AND NOT MORVELIN_SANITIZE
   AND NOT MORVELIN_BUILD_FUZZERS)
  set(dpkg_buildflags_default ON)
else()
  set(dpkg_buildflags_default OFF)
endif()
option(MORVELIN_DPKG_BUILDFLAGS "Add dpkg-buildflags' hardening flags to Release builds"
       ${dpkg_buildflags_default})

if(MORVELIN_DPKG_BUILDFLAGS)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "MORVELIN_DPKG_BUILDFLAGS is on, but there is no dpkg-buildflags")
  endif()
  block()
    foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" ${DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      foreach(flag IN LISTS flags)
        if(kind STREQUAL "LDFLAGS")
          add_link_options($<$<CONFIG:Release>:${flag}>)
        else()
          add_compile_options($<$<CONFIG:Release>:${flag}>)
        endif()
      endforeach()
    endforeach()
  endblock()
endif()
