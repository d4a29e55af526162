#pragma once

class QFileDialog;

namespace morvelin::window_qt {

// Runs the window's open-file dialog. The window sets the dialog up and reads
// the chosen file from it afterwards; this only shows it and waits.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // True when the user accepted a file, false when the dialog was cancelled.
  virtual bool Execute(QFileDialog& dialog) = 0;
};

// The dialog shown modal to its parent window.
class ModalFileChooser final : public FileChooser {
 public:
  bool Execute(QFileDialog& dialog) override;
};

}  // namespace morvelin::window_qt
