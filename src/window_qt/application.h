#pragma once

#include "form/form_design.h"

namespace morvelin::window_qt {

// The application title (kApplicationTitle) is Qt's application name, not its
// display name: Qt would append that to the main window's caption.

// Settles the application object's identity before the main window is created:
// the desktop entry its windows belong to (the taskbar groups them under it),
// the title and the version. Needs the QApplication to exist.
void SetUpApplication();

}  // namespace morvelin::window_qt
