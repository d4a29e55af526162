#include "window_qt/file_chooser.h"

#include <QDialog>
#include <QFileDialog>

namespace morvelin::window_qt {

bool ModalFileChooser::Execute(QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

}  // namespace morvelin::window_qt
