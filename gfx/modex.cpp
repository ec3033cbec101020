// The unchained 320x240 mode: mode set, retrace waits, page flips, split screen, palette.
#include "gfx/modex.h"

#include "gfx/latch.h"
#include "pc/cpu.h"
#include "pc/memory.h"
#include "pc/port_names.h"
#include "pc/ports.h"

namespace gfx {

using pc::inp;
using pc::outp;
using pc::outpw;

uint16_t DrawPage = kPage0;

using namespace pc::ports;

namespace {
constexpr uint8_t kScreenOffBit = 0x20;
}  // namespace

void WaitUntilRetrace() {
  while (!(inp(kInputStatus1) & kVerticalRetrace)) {
  }
}

void WaitUntilRetraceOver() {
  while (inp(kInputStatus1) & kVerticalRetrace) {
  }
}

void WaitRetrace() {
  // Let a retrace in progress pass first, so that we return at the start of one.
  WaitUntilRetraceOver();
  WaitUntilRetrace();
}

void SetModeX() {
  WaitRetrace();
  pc::Regs regs;
  regs.ax = 0x0013;
  pc::Intr(0x10, regs);
  WaitRetrace();

  // Blank the screen while the DAC goes black.
  outp(kSequencerIndex, 0x01);
  outp(kSequencerData, static_cast<uint8_t>(inp(kSequencerData) | kScreenOffBit));
  outp(kDacWriteIndex, 0);
  for (int i = 0; i < 768; ++i) outp(kDacData, 0);
  outp(kSequencerIndex, 0x01);
  outp(kSequencerData, static_cast<uint8_t>(inp(kSequencerData) & ~kScreenOffBit));

  // Unchain the planes; the clock change needs the sequencer held in synchronous reset.
  outpw(kSequencerIndex, 0x0604);
  outpw(kSequencerIndex, 0x0100);
  outp(kMiscWrite, 0xE3);
  outpw(kSequencerIndex, 0x0300);

  // Registers 0-7 are write-protected until bit 7 of the retrace end register is cleared.
  outp(kCrtcIndex, 0x11);
  outp(kCrtcData, static_cast<uint8_t>(inp(kCrtcData) & 0x7F));
  for (uint16_t word : ModeXCrtcTable) outpw(kCrtcIndex, word);

  // With all planes enabled, 64 KB of writes clear all 256 KB.
  outpw(kSequencerIndex, 0x0F02);
  for (uint32_t i = 0; i < 32768; ++i) pc::pokew(DrawPage, static_cast<uint16_t>(i * 2), 0);
}

void SetStartAddress(uint16_t offset) {
  outpw(kCrtcIndex, static_cast<uint16_t>((offset & 0x00FF) << 8 | 0x0D));
  outpw(kCrtcIndex, static_cast<uint16_t>((offset & 0xFF00) | 0x0C));
}

void SetSplitScreen(uint16_t line) {
  // Bit 8 of the line compare sits in the overflow register, bit 9 in maximum scan line.
  outp(kCrtcIndex, 0x07);
  uint8_t overflow = static_cast<uint8_t>(inp(kCrtcData) & ~0x10);
  if (line & 0x100) overflow |= 0x10;
  outp(kCrtcData, overflow);

  outp(kCrtcIndex, 0x09);
  uint8_t max_scan = static_cast<uint8_t>(inp(kCrtcData) & ~0x40);
  if (line & 0x200) max_scan |= 0x40;
  outp(kCrtcData, max_scan);

  outp(kCrtcIndex, 0x18);
  outp(kCrtcData, static_cast<uint8_t>(line & 0xFF));
}

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  outp(kDacWriteIndex, index);
  outp(kDacData, red);
  outp(kDacData, green);
  outp(kDacData, blue);
}

void ResetProgramState() {
  DrawPage = kPage0;
  PictureMask.fill(0);
  TrailMask.fill(0);
}

}  // namespace gfx
