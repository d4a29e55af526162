#pragma once

class QFont;

namespace morvelin::window_qt {

// The window's font: Tahoma, regular, 13 pixels high on the 120 pixels-per-inch
// screen the window was designed on (7.8 pt, so Qt scales it with the screen).
// Where fontconfig knows no Tahoma, the one at MORVELIN_TAHOMA_FILE (Wine's, on
// Debian) is loaded for this process when that file exists; without either,
// the system's sans-serif stands in.
QFont DesignFont();

}  // namespace morvelin::window_qt
