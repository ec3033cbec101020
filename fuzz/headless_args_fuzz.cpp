// Any command line for vecballs-headless (arguments split at NUL bytes): no crash; a line
// refused says why in one line; a line taken holds only values a run can use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "host/headless/headless_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> argv(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      argv.emplace_back();
    } else {
      argv.back() += static_cast<char>(data[i]);
    }
  }
  const host::HeadlessParse parse = host::ParseHeadlessArgs(argv);
  if (!parse.error.empty()) {
    bool newline_given = false;
    for (const std::string& a : argv) newline_given |= a.find('\n') != std::string::npos;
    FUZZ_CHECK(newline_given || parse.error.find('\n') == std::string::npos);
    return 0;
  }
  const host::HeadlessOptions& o = parse.options;
  FUZZ_CHECK(o.limit > 0);
  for (const host::ScriptedKey& key : o.keys) {
    FUZZ_CHECK(key.at >= 0);
    FUZZ_CHECK(key.make_code != 0 && key.make_code < 0x80);
  }
  for (const host::ScheduledShot& shot : o.shots) {
    FUZZ_CHECK(shot.at >= 0);
    FUZZ_CHECK(!shot.file.empty());
  }
  if (o.program_path) FUZZ_CHECK(!o.program_path->empty());
  FUZZ_CHECK(o.args.size() <= argv.size());  // stray words are the program's command line
  return 0;
}
