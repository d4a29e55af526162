#include "files/user_locale.h"

#include <exception>
#include <locale>

namespace morvelin::files {

char UserDecimalSeparator() {
  try {
    return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
  } catch (const std::exception&) {
    return '.';
  }
}

}  // namespace morvelin::files
