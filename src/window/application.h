#pragma once

namespace morvelin {

// The application title, which captions every message box ("Morvelin"), and the
// program's version. Not the display name: Qt would append that to the main
// window's caption.
inline constexpr char kApplicationTitle[] = "Morvelin";

// Settles the application object's identity before the main window is created:
// the desktop entry its windows belong to (the taskbar groups them under it),
// the title and the version. Needs the QApplication to exist.
void SetUpApplication();

}  // namespace morvelin
