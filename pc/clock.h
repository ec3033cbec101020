// Time in the modelled PC: one signed 64-bit count of nanoseconds since power-on.
#pragma once
#include <cstdint>
#include <limits>

namespace pc {

using Time = int64_t;
constexpr Time kNever = std::numeric_limits<Time>::max();

constexpr Time Nanoseconds(int64_t n) {
  return n;
}
constexpr Time Microseconds(int64_t n) {
  return n * 1000;
}
constexpr Time Milliseconds(int64_t n) {
  return n * 1000000;
}
constexpr Time Seconds(int64_t n) {
  return n * 1000000000;
}
constexpr double ToSeconds(Time t) {
  return static_cast<double>(t) / 1e9;
}

// Virtual: time passes only by the modelled cost of bus accesses, by the processor's own
// work that the program's routines charge (pc/processor.h), and by jumps to the next device
// event when the program polls; runs as fast as the host can and is deterministic.
// Real: the same rules, but a jump sleeps the host until that moment, and virtual time
// never lags behind the host's steady clock.
enum class ClockMode { Virtual, Real };

}  // namespace pc
