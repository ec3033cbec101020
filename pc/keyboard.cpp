#include "pc/keyboard.h"

#include "pc/machine.h"
#include "pc/port_names.h"

namespace pc {

namespace {
// The controller needs about this long to pass on the next byte after the last was read.
constexpr Time kByteDelay = Microseconds(500);
}  // namespace

void Keyboard::Push(uint8_t scan_code) {
  queue_.push_back(scan_code);
  if (!full_ && !load_scheduled_) LoadNext();
}

void Keyboard::LoadNext() {
  load_scheduled_ = false;
  if (full_ || queue_.empty()) return;
  data_ = queue_.front();
  queue_.pop_front();
  full_ = true;
  machine_.RaiseIrq(1);
}

uint8_t Keyboard::In(uint16_t port, Time now, Time*) {
  switch (port) {
    case ports::kKeyboardData:
      if (full_) {
        full_ = false;
        if (!queue_.empty() && !load_scheduled_) {
          load_scheduled_ = true;
          machine_.Schedule(now + kByteDelay, [this] { LoadNext(); });
        }
      }
      return data_;
    case ports::kKeyboardControl:
      return port61_;
    case ports::kKeyboardStatus:
      return static_cast<uint8_t>(0x1C | (full_ ? 1 : 0));
  }
  return 0xFF;
}

void Keyboard::Out(uint16_t port, uint8_t value, Time) {
  if (port == ports::kKeyboardControl) {
    // Bit 7 raised and lowered again: the acknowledge pulse of the XT keyboard interface.
    if ((port61_ & 0x80) && !(value & 0x80)) ++pulses_;
    port61_ = value;
  }
}

}  // namespace pc
