#pragma once

#include <stdexcept>
#include <string>

namespace morvelin {

// The one error type of the conversion core. Its message is a full sentence for
// the user: it names the file concerned and the reason.
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace morvelin
