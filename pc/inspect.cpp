/*
 * Gathers the state of the machine's devices for display, through their accessors alone. Inspect
 * hands out pointers to the live devices and RAM, so a view must not outlive its machine, and only
 * its time is a snapshot. The register and pixel functions copy values out instead.
 */
#include "pc/inspect.h"

#include "pc/machine.h"

namespace pc {

MachineView Inspect(Machine& machine) {
  MachineView view;
  view.now = machine.Now();
  view.processor = &machine.processor();
  view.machine_class = &machine.processor().machine_class();
  view.vga = &machine.vga();
  view.dma = &machine.dma();
  view.pic = &machine.pic();
  view.card = machine.sound_card();
  view.ram = {machine.ram(), kMemorySize};
  return view;
}

VgaRegisters ReadVgaRegisters(const Vga& vga) {
  VgaRegisters r;
  r.start_high = vga.CrtcReg(0x0C);
  r.start_low = vga.CrtcReg(0x0D);
  r.overflow = vga.CrtcReg(0x07);
  r.max_scan_line = vga.CrtcReg(0x09);
  r.retrace_start = vga.CrtcReg(0x10);
  r.retrace_end = vga.CrtcReg(0x11);
  r.display_end = vga.CrtcReg(0x12);
  r.offset = vga.CrtcReg(0x13);
  r.underline = vga.CrtcReg(0x14);
  r.mode_control = vga.CrtcReg(0x17);
  r.line_compare = vga.CrtcReg(0x18);
  r.start_address = vga.StartAddress();
  r.latched_start = vga.LatchedStartAddress();
  r.line_compare_line = vga.LineCompare();
  r.retrace_start_line = r.retrace_start | (r.overflow & 0x04) << 6 | (r.overflow & 0x80) << 2;
  // Here bits 1 and 6 supply line bits 8 and 9: DFh with 3Eh gives 479, the last of 480 lines.
  r.display_end_line = r.display_end | (r.overflow & 0x02) << 7 | (r.overflow & 0x40) << 3;
  // The low five bits hold the count less one: 41h gives 2 lines, C1h doubles that to 4.
  r.scan_lines_a_row = ((r.max_scan_line & 0x1F) + 1) * (r.max_scan_line & 0x80 ? 2 : 1);
  // Addresses of one plane byte each in byte mode, of two in word mode, four in doubleword.
  const int address_bytes = r.underline & 0x40 ? 4 : r.mode_control & 0x40 ? 1 : 2;
  // An offset of 40 in byte mode gives 80 bytes per plane, 320 unchained pixels.
  r.bytes_a_row = 2 * r.offset * address_bytes;
  r.map_mask = vga.SequencerReg(0x02);
  r.memory_mode = vga.SequencerReg(0x04);
  r.rotate = vga.GraphicsReg(0x03);
  r.read_map = vga.GraphicsReg(0x04);
  r.mode = vga.GraphicsReg(0x05);
  r.bit_mask = vga.GraphicsReg(0x08);
  r.pel_panning = vga.AttributeReg(0x13);
  r.dac_writes = vga.dac_writes();
  return r;
}

void ScanOrderPixels(const Vga& vga, std::span<uint8_t, 4 * 65536> out) {
  for (uint32_t offset = 0; offset < 65536; ++offset) {
    for (int plane = 0; plane < 4; ++plane) {
      // Offset 80 of plane 1 lands at 321, the second pixel of the second row.
      out[4 * offset + plane] = vga.PlaneByte(plane, static_cast<uint16_t>(offset));
    }
  }
}

}  // namespace pc
