#include <clocale>
#include <string_view>
#include <vector>

#include "huge_pages.h"
#include "run.h"

int main(int argc, char** argv) {
  morvelin::StartOnHugePages(argv);
  // The system's reasons in error lines come in the user's language, as from
  // other command-line tools; numbers keep the "." the document needs.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return morvelin::cli::RunConverter(arguments);
}
