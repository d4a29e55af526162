# libsndfile, libsoxr and the codecs for a Windows build. Debian has no
# Windows builds of them, so scripts/build-windows-audio-libs cross-builds
# them from Debian's source packages, once a machine, into the cache of
# windows-from-debian. They are found through their pkg-config files and
# linked statically, with the libraries each needs.
include(windows-from-debian)
morvelin_windows_from_debian(morvelin_audio_prefix MORVELIN_WINDOWS_AUDIO_PREFIX
  "Static Windows builds of libsndfile and libsoxr; empty: build them from Debian's sources"
  build-windows-audio-libs)

list(APPEND CMAKE_FIND_ROOT_PATH ${morvelin_audio_prefix})
set(ENV{PKG_CONFIG_LIBDIR} ${morvelin_audio_prefix}/lib/pkgconfig)
set(PKG_CONFIG_ARGN --static)

# The libraries' licences go beside the program, and wherever it is installed.
if(EXISTS ${morvelin_audio_prefix}/share/licences)
  file(COPY ${morvelin_audio_prefix}/share/licences DESTINATION ${CMAKE_BINARY_DIR}/src)
  install(DIRECTORY ${morvelin_audio_prefix}/share/licences/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/licences
          COMPONENT converter)
endif()
