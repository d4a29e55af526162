# The programs' icon for Windows, drawn from data/morvelin.svg at the sizes
# Explorer and the Start menu ask for, as one .ico. MORVELIN_WINDOWS_ICON
# names it; the target morvelin_icon makes it.
find_program(MORVELIN_RSVG_CONVERT_FOR_ICON rsvg-convert REQUIRED)
find_program(MORVELIN_ICOTOOL icotool REQUIRED)
set(MORVELIN_WINDOWS_ICON ${CMAKE_BINARY_DIR}/icon/morvelin.ico)
set(icon_pngs)
foreach(size 16 24 32 48 64 256)
  set(png ${CMAKE_BINARY_DIR}/icon/morvelin-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icon
    COMMAND ${MORVELIN_RSVG_CONVERT_FOR_ICON} -w ${size} -h ${size} -o ${png}
      ${PROJECT_SOURCE_DIR}/data/morvelin.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/data/morvelin.svg)
  list(APPEND icon_pngs ${png})
endforeach()
# The 256-pixel image stays PNG inside the .ico, as Windows Vista and later
# read it; the smaller ones become bitmaps that every version reads.
list(POP_BACK icon_pngs large_png)
add_custom_command(OUTPUT ${MORVELIN_WINDOWS_ICON}
  COMMAND ${MORVELIN_ICOTOOL} -c -o ${MORVELIN_WINDOWS_ICON} ${icon_pngs} -r ${large_png}
  DEPENDS ${icon_pngs} ${large_png})
add_custom_target(morvelin_icon DEPENDS ${MORVELIN_WINDOWS_ICON})
