// Helpers of the fuzz targets: a private scratch folder and a loud stop on a broken rule.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

// A folder of this process's own in the system's temporary folder (TMPDIR), removed when
// the process exits.
inline const std::string& ScratchDir() {
  struct Scratch {
    std::string dir;
    Scratch() {
      std::filesystem::path d =
          std::filesystem::temp_directory_path() / ("vecballs-fuzz-" + std::to_string(getpid()));
      std::filesystem::create_directories(d);
      dir = d.string();
    }
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  };
  static const Scratch scratch;
  return scratch.dir;
}

inline void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A broken rule is a finding: say which, then abort so that libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

}  // namespace fuzz
