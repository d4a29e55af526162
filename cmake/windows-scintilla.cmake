# Scintilla, the text area of the window on the Win32 API. Debian has no
# Windows build of it, so scripts/build-windows-scintilla cross-builds it from
# Debian's scite source package, once a machine, into the cache of
# windows-from-debian. Scintilla::Scintilla links it statically, with the
# system libraries it calls; the program registers Scintilla's window classes
# itself (Scintilla_RegisterClasses).
include(windows-from-debian)
morvelin_windows_from_debian(morvelin_scintilla_prefix MORVELIN_WINDOWS_SCINTILLA_PREFIX
  "A static Windows build of Scintilla 5.3.3; empty: build it from Debian's sources"
  build-windows-scintilla)
if(NOT EXISTS ${morvelin_scintilla_prefix}/lib/libscintilla.a
   OR NOT EXISTS ${morvelin_scintilla_prefix}/include/Scintilla.h)
  message(FATAL_ERROR "Scintilla needs lib/libscintilla.a and include/Scintilla.h in "
                      "${morvelin_scintilla_prefix}")
endif()

add_library(Scintilla::Scintilla STATIC IMPORTED)
set_target_properties(Scintilla::Scintilla PROPERTIES
  IMPORTED_LOCATION ${morvelin_scintilla_prefix}/lib/libscintilla.a
  INTERFACE_INCLUDE_DIRECTORIES ${morvelin_scintilla_prefix}/include
  INTERFACE_LINK_LIBRARIES "gdi32;user32;imm32;ole32;uuid;oleaut32;msimg32")

# Its licence goes beside the program, and wherever it is installed: a
# program built with Scintilla must carry it. It has a folder of its own in
# src/licences, which the audio libraries' licences share; only that folder
# is replaced.
set(morvelin_scintilla_licence ${morvelin_scintilla_prefix}/share/licences/scintilla)
if(NOT EXISTS ${morvelin_scintilla_licence}/License.txt)
  message(FATAL_ERROR "${morvelin_scintilla_prefix} holds no share/licences/scintilla/License.txt")
endif()
file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/src/licences/scintilla)
file(COPY ${morvelin_scintilla_licence} DESTINATION ${CMAKE_BINARY_DIR}/src/licences)
install(DIRECTORY ${morvelin_scintilla_licence} DESTINATION ${CMAKE_INSTALL_DOCDIR}/licences
        COMPONENT window)
