#pragma once

namespace morvelin::files {

// The decimal separator of the user's locale (from the environment), "." when
// the locale cannot be read.
char UserDecimalSeparator();

}  // namespace morvelin::files
