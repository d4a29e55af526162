# Libraries a Windows build needs that Debian builds for Linux alone. Each
# has a script in scripts/ that cross-builds it from Debian's own sources;
# scripts/windows-lib-cache keeps its builds outside the build folder, keyed
# by the Debian versions of the source packages and by the script, and makes
# one only when none fits: a configure in a new clone takes the one built
# before.
#
#   morvelin_windows_from_debian(RESULT CACHE_VARIABLE DESCRIPTION SCRIPT)
# sets RESULT to the prefix holding the static build: the one the user gives
# in the cache variable, or else scripts/SCRIPT's in the cache, which it
# builds first when needed.
function(morvelin_windows_from_debian result cache_variable description script)
  set(${cache_variable} "" CACHE PATH "${description}")
  if(${cache_variable})
    set(${result} ${${cache_variable}} PARENT_SCOPE)
  else()
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-lib-cache ${script}
                    OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    message(STATUS "${script}: ${prefix}")
    set(${result} ${prefix} PARENT_SCOPE)
  endif()
endfunction()
