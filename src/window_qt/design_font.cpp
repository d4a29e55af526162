#include "window_qt/design_font.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QString>

namespace morvelin::window_qt {
namespace {

constexpr double kDesignFontPoints = 13 * 72.0 / 120;

void MakeTahomaAvailable(const QString& family) {
  const QString fallback_file = QStringLiteral(MORVELIN_TAHOMA_FILE);
  if (!QFontDatabase::hasFamily(family) && !fallback_file.isEmpty() &&
      QFile::exists(fallback_file)) {
    QFontDatabase::addApplicationFont(fallback_file);
  }
}

}  // namespace

QFont DesignFont() {
  const QString family = QStringLiteral("Tahoma");
  MakeTahomaAvailable(family);
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(kDesignFontPoints);
  return font;
}

}  // namespace morvelin::window_qt
