// Writes the demo's music module to the path given as the only argument.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "tools/compose/module.h"
#include "tools/compose/score.h"
#include "vecballs/version.h"

namespace {

constexpr const char* kUsage =
    "usage: compose [--] OUTPUT.MOD\n"
    "Synthesizes the show's instruments, writes its score and saves the four-channel\n"
    "module as OUTPUT.MOD. A file name that starts with - follows --.\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "Exit status: 0 written; 1 the file could not be written; 2 a bad command line.\n";

int Usage(const std::string& error) {
  std::fprintf(stderr, "compose: %s (see compose --help)\n", error.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  bool files_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!files_only && arg == "--") {
      files_only = true;
    } else if (!files_only && (arg == "--help" || arg == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!files_only && arg == "--version") {
      std::puts("compose " VECBALLS_VERSION);
      return 0;
    } else if (!files_only && arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (!output.empty()) {
      return Usage("more than one output file: " + arg);
    } else if (arg.empty()) {
      return Usage("the output file name is empty");
    } else {
      output = arg;
    }
  }
  if (output.empty()) return Usage("no output file given");
  try {
    const std::vector<uint8_t> bytes = compose::WriteModule(compose::ComposeModule());
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "compose: cannot write %s\n", output.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "compose: %s\n", e.what());
    return 1;
  }
  return 0;
}
