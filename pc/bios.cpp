#include "pc/bios.h"

#include <cstring>

#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/port_names.h"
#include "pc/ports.h"
#include "pc/vga.h"

namespace pc::bios {

namespace {
constexpr uint32_t kTicksPerDay = 0x1800B0;

// Set 1 scan codes of the keys with an ASCII meaning the BIOS would store.
uint8_t AsciiFor(uint8_t code) {
  // The literal is split after \x1b because a hex escape would take the digits that follow as its
  // own.
  static const char* const kRow =
      "\0\x1b"
      "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./";
  if (code == 0x39) return ' ';
  if (code < 0x36) return static_cast<uint8_t>(kRow[code]);
  return 0;
}
}  // namespace

void TimerInterrupt() {
  Machine& m = M();
  // The count lies in RAM, whose accesses cost nothing: where no one watches the reads, it
  // is counted where it lies.
  uint8_t* count = m.ram() + Linear(kBiosDataSegment, kTickCountOffset);
  uint32_t ticks;
  if (m.probes.on_read) {
    ticks = peekd(kBiosDataSegment, kTickCountOffset);
  } else {
    std::memcpy(&ticks, count, sizeof ticks);
  }
  ++ticks;
  if (ticks >= kTicksPerDay) {
    ticks = 0;
    pokeb(kBiosDataSegment, 0x70, 1);
  }
  std::memcpy(count, &ticks, sizeof ticks);
  outp(ports::kPicCommand, ports::kEndOfInterrupt);
}

void KeyboardInterrupt() {
  uint8_t code = inp(ports::kKeyboardData);
  // Bit 7 marks a key's release, which stores nothing.
  if (!(code & 0x80)) {
    uint16_t head = peekw(kBiosDataSegment, kKeyboardHeadOffset);
    uint16_t tail = peekw(kBiosDataSegment, kKeyboardTailOffset);
    uint16_t next = static_cast<uint16_t>(tail + 2);
    // The 16 words form a ring. Head equal to tail means empty, so one word stays free and 15 keys
    // fit.
    if (next >= kKeyboardBufferOffset + 32) next = kKeyboardBufferOffset;
    if (next != head) {  // a full buffer drops the key (and would beep)
      pokew(kBiosDataSegment, tail, static_cast<uint16_t>(code << 8 | AsciiFor(code)));
      pokew(kBiosDataSegment, kKeyboardTailOffset, next);
    }
  }
  outp(ports::kPicCommand, ports::kEndOfInterrupt);
}

void SpuriousInterrupt() {
  outp(ports::kPicCommand, ports::kEndOfInterrupt);
}

int BufferedKeys() {
  int head = peekw(kBiosDataSegment, kKeyboardHeadOffset);
  int tail = peekw(kBiosDataSegment, kKeyboardTailOffset);
  // Adding 32 handles a wrapped tail: head 0x3C and tail 0x20 give 4 bytes, 2 keys.
  return ((tail - head + 32) % 32) / 2;
}

void SetVideoMode(uint8_t mode) {
  Machine& m = M();
  m.vga().SetBiosMode(mode);
  m.ForgetLastPoll();
  pokeb(kBiosDataSegment, kVideoModeOffset, mode);
  if (mode == 0x03) m.console().Clear();
  // Called last, so the hook finds the new mode already in place.
  if (m.hooks.video_mode_changed) m.hooks.video_mode_changed(mode);
}

}  // namespace pc::bios
