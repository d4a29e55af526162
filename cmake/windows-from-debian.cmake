# Libraries a Windows build needs that Debian builds for Linux alone. Each
# has a script in scripts/ that cross-builds it from Debian's own sources
# into a folder of the build folder, once: a later configure finds it built
# and goes on.
#
#   morvelin_windows_from_debian(RESULT CACHE_VARIABLE DESCRIPTION SCRIPT FOLDER)
# sets RESULT to the prefix holding the static build: the one the user gives
# in the cache variable, or else scripts/SCRIPT's in FOLDER/prefix of the
# build folder, which it builds first. The scripts share one private apt
# state, in the build folder's debian-apt.
function(morvelin_windows_from_debian result cache_variable description script folder)
  set(${cache_variable} "" CACHE PATH "${description}")
  if(${cache_variable})
    set(${result} ${${cache_variable}} PARENT_SCOPE)
  else()
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/${script} ${CMAKE_BINARY_DIR}/${folder}
                            ${CMAKE_BINARY_DIR}/debian-apt
                    COMMAND_ERROR_IS_FATAL ANY)
    set(${result} ${CMAKE_BINARY_DIR}/${folder}/prefix PARENT_SCOPE)
  endif()
endfunction()
