#include "error_text.h"

#include "form_design.h"

namespace morvelin {

QString ErrorDisplayText(const QString& message) {
  return QString::fromStdString(ErrorDisplayText(message.toStdString()));
}

}  // namespace morvelin
