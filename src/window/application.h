#pragma once

namespace morvelin {

// Has the process run on transparent huge pages for the memory the text area
// takes: starts the program once more with glibc's allocator set up for them,
// or returns when it already is, or when it cannot. Call first thing in main.
void StartOnHugePages(char* argv[]);

// The application title, which captions every message box ("Morvelin"), and the
// program's version. Not the display name: Qt would append that to the main
// window's caption.
inline constexpr char kApplicationTitle[] = "Morvelin";

// Settles the application object's identity before the main window is created:
// the desktop entry its windows belong to (the taskbar groups them under it),
// the title and the version. Needs the QApplication to exist.
void SetUpApplication();

}  // namespace morvelin
