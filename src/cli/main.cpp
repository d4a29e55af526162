#include <string_view>
#include <vector>

#include "huge_pages.h"
#include "run.h"

int main(int argc, char** argv) {
  morvelin::StartOnHugePages(argv);
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return morvelin::cli::RunConverter(arguments);
}
