/*
 * Collects pointers to a machine's live devices and RAM in one view; only the time is a copied
 * value, so the view must not outlive the machine.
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

void ScanOrderPixels(const Vga& vga, std::span<uint8_t, 4 * 65536> out) {
  for (uint32_t offset = 0; offset < 65536; ++offset) {
    for (int plane = 0; plane < 4; ++plane) {
      // Plane 2 at offset 1 goes to out[6].
      out[4 * offset + plane] = vga.PlaneByte(plane, static_cast<uint16_t>(offset));
    }
  }
}

}  // namespace pc
