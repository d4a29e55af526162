#include "error_text.h"

namespace morvelin {

QString ErrorDisplayText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') {
    return message + u'.';
  }
  return message;
}

}  // namespace morvelin
