// Any bytes as a recording: no crash; a refused one says why in one line; one taken has its
// moments in order and its end, and reads back the same when written out again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_util.h"
#include "host/run/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::Recording recording;
  std::string error;
  if (!host::ReadRecording(text, &recording, &error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(error.find('\n') == std::string::npos);
    for (char c : error) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    return 0;
  }
  FUZZ_CHECK(recording.end.has_value());
  pc::Time last = 0;
  for (const host::RecordedInput& in : recording.inputs) {
    FUZZ_CHECK(in.at >= last);
    last = in.at;
  }
  FUZZ_CHECK(recording.end->at >= last);
  const std::string again = host::WriteRecording(recording);
  host::Recording back;
  FUZZ_CHECK(host::ReadRecording(again, &back, &error));
  FUZZ_CHECK(back == recording);
  return 0;
}
