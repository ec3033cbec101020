// Writes the demo's music module to the path given as the only argument.
#include <cstdio>
#include <exception>
#include <fstream>

#include "tools/compose/module.h"
#include "tools/compose/score.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.MOD\n", argv[0]);
    return 2;
  }
  try {
    const std::vector<uint8_t> bytes = compose::WriteModule(compose::ComposeModule());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "compose: %s\n", e.what());
    return 1;
  }
  return 0;
}
