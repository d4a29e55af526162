#include "window_qt/message_boxes.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace morvelin::window_qt {
namespace {

void ShowBox(QWidget& owner, QMessageBox::Icon icon, const QString& message) {
  QMessageBox box(icon, QCoreApplication::applicationName(), message, QMessageBox::Ok, &owner);
  box.exec();
}

}  // namespace

void MessageBoxes::ShowInformation(QWidget& owner, const QString& message) {
  ShowBox(owner, QMessageBox::NoIcon, message);
}

void MessageBoxes::ShowError(QWidget& owner, const QString& message) {
  ShowBox(owner, QMessageBox::Critical, message);
}

}  // namespace morvelin::window_qt
