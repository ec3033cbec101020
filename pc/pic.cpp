#include "pc/pic.h"

#include "pc/port_names.h"

namespace pc {

void Pic::Raise(int line) {
  if (line < 0 || line >= 8) return;
  irr_ |= static_cast<uint8_t>(1u << line);
  ++raised_[line];
}

uint8_t Pic::Acknowledge(int line) {
  uint8_t bit = static_cast<uint8_t>(1u << line);
  irr_ &= static_cast<uint8_t>(~bit);
  isr_ |= bit;
  return static_cast<uint8_t>(kVectorBase + line);
}

uint8_t Pic::In(uint16_t port, Time, Time*) {
  if (port == ports::kPicMask) return imr_;
  return read_isr_ ? isr_ : irr_;
}

void Pic::Out(uint16_t port, uint8_t value, Time) {
  if (port == ports::kPicMask) {
    imr_ = value;
    return;
  }
  if (value & 0x10) return;      // initialisation words: the BIOS programming stays
  if ((value & 0x18) == 0x08) {  // OCW3: which register port 20h reads
    if (value & 0x02) read_isr_ = (value & 0x01) != 0;
    return;
  }
  uint8_t command = value & 0xE0;
  if (command == 0x20) {  // non-specific EOI: the highest-priority line in service
    for (int line = 0; line < 8; ++line) {
      uint8_t bit = static_cast<uint8_t>(1u << line);
      if (isr_ & bit) {
        isr_ &= static_cast<uint8_t>(~bit);
        break;
      }
    }
  } else if (command == 0x60) {  // specific EOI
    isr_ &= static_cast<uint8_t>(~(1u << (value & 7)));
  }
}

}  // namespace pc
