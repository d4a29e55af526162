# cmake -DCONVERTER=morvelin-convert.exe -DLICENCES=folder -DSTAGE=folder -P bundle-windows.cmake
# Puts the Windows converter, stripped, and the licences of the libraries
# built into it into the bundle's stage (Scintilla's belongs to the window).
if(NOT EXISTS ${CONVERTER})
  message(FATAL_ERROR "No Windows converter at ${CONVERTER}: build it with `make configure-windows` and "
                      "`cmake --build build-windows --target morvelin-convert`, or set MORVELIN_WINDOWS_CONVERTER")
endif()
find_program(MINGW_STRIP x86_64-w64-mingw32-strip REQUIRED)
file(MAKE_DIRECTORY ${STAGE}/bin/windows)
execute_process(COMMAND ${MINGW_STRIP} -o ${STAGE}/bin/windows/morvelin-convert.exe ${CONVERTER}
                COMMAND_ERROR_IS_FATAL ANY)
file(GLOB libraries LIST_DIRECTORIES true ${LICENCES}/*)
foreach(library IN LISTS libraries)
  get_filename_component(name ${library} NAME)
  if(IS_DIRECTORY ${library} AND NOT name STREQUAL "scintilla")
    file(COPY ${library} DESTINATION ${STAGE}/licences/windows)
  endif()
endforeach()
