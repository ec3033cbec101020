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

// The VGA registers a programmer of the unchained modes watches, as the card holds them now:
// each register's byte, and the values that the CRT controller spreads over several.
struct VgaRegisters {
  // CRT controller, at ports::kCrtcIndex and ports::kCrtcData.
  uint8_t start_high = 0, start_low = 0;  // 0Ch, 0Dh
  uint8_t overflow = 0;                   // 07h: the ninth and tenth bits of line numbers
  uint8_t max_scan_line = 0;              // 09h: line compare bit 9, double scan, lines a row
  uint8_t retrace_start = 0;              // 10h
  uint8_t retrace_end = 0;                // 11h
  uint8_t display_end = 0;                // 12h
  uint8_t offset = 0;                     // 13h: half the addresses from row to row
  uint8_t underline = 0;                  // 14h: bit 6 doubleword addressing
  uint8_t mode_control = 0;               // 17h: bit 6 byte addressing
  uint8_t line_compare = 0;               // 18h
  uint16_t start_address = 0;             // 0Ch and 0Dh
  uint16_t latched_start = 0;             // the one the CRTC took at the last retrace
  int line_compare_line = 0;              // 18h with its bits in 07h and 09h
  int retrace_start_line = 0;             // 10h with its bits in 07h
  int display_end_line = 0;               // 12h with its bits in 07h
  int scan_lines_a_row = 1;               // from 09h: its line count and double scan
  int bytes_a_row = 0;                    // of each plane, from 13h, 14h and 17h
  // Sequencer, at ports::kSequencerIndex and ports::kSequencerData.
  uint8_t map_mask = 0;     // 02h
  uint8_t memory_mode = 0;  // 04h
  // Graphics controller, at ports::kGraphicsIndex and ports::kGraphicsData.
  uint8_t rotate = 0;    // 03h: the logical operation in bits 3-4
  uint8_t read_map = 0;  // 04h
  uint8_t mode = 0;      // 05h: the write mode in bits 0-1
  uint8_t bit_mask = 0;  // 08h
  // Attribute controller, at ports::kAttributeIndex.
  uint8_t pel_panning = 0;  // 13h
  // The DAC, at ports::kDacWriteIndex and ports::kDacData.
  Vga::DacWrites dac_writes;
};
VgaRegisters ReadVgaRegisters(const Vga& vga);

// The four planes in the order the CRT controller scans them in the unchained mode: byte
// offset o of plane p is pixel 4 * o + p, 80 bytes (320 pixels) a row.
void ScanOrderPixels(const Vga& vga, std::span<uint8_t, 4 * 65536> out);

}  // namespace pc
