// Read-only access to the modelled PC's devices, for views that show how a program uses
// them. Nothing here changes a register, a latch or the clock.
#pragma once
#include <cstdint>
#include <span>

#include "pc/clock.h"
#include "pc/dma.h"
#include "pc/pic.h"
#include "pc/processor.h"
#include "pc/soundblaster.h"
#include "pc/vga.h"

namespace pc {

class Machine;

struct MachineView {
  Time now = 0;
  const MachineClass* machine_class = nullptr;
  const Processor* processor = nullptr;
  const Vga* vga = nullptr;
  const Dma* dma = nullptr;
  const Pic* pic = nullptr;
  const SoundBlaster* card = nullptr;  // nullptr: no card
  std::span<const uint8_t> ram;        // the whole megabyte
};

MachineView Inspect(Machine& machine);

// The four planes in the order the CRT controller scans them in the unchained mode: byte
// offset o of plane p is pixel 4 * o + p, 80 bytes (320 pixels) a row.
void ScanOrderPixels(const Vga& vga, std::span<uint8_t, 4 * 65536> out);

}  // namespace pc
