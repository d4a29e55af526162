#pragma once

#include <QString>

namespace morvelin {

// The text the error display shows for an error's message: a full stop is
// appended when the last character's code is above that of ".", so a message
// that already ends in ".", "!", ")" or a space is shown unchanged.
QString ErrorDisplayText(const QString& message);

}  // namespace morvelin
