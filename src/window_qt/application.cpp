#include "window_qt/application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>

namespace morvelin::window_qt {

void SetUpApplication() {
  QGuiApplication::setDesktopFileName(QStringLiteral(MORVELIN_DESKTOP_ID));
  QCoreApplication::setApplicationName(QString::fromLatin1(form::kApplicationTitle));
  QCoreApplication::setApplicationVersion(QStringLiteral(MORVELIN_VERSION));
}

}  // namespace morvelin::window_qt
