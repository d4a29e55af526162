#include "file_chooser.h"

#include <QDialog>
#include <QFileDialog>

namespace morvelin::window {

bool ModalFileChooser::Execute(QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

}  // namespace morvelin::window
