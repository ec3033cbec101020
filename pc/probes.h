// What tests watch inside the modelled PC: port accesses as they happen and processor reads
// of memory. No front end uses these; they cost one test each on the paths they watch.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/clock.h"

namespace pc {

struct PortAccess {
  Time time;
  uint16_t port;
  uint8_t value;
  bool write;
};

struct Probes {
  // Port accesses are appended to port_trace while trace_ports is set.
  bool trace_ports = false;
  std::vector<PortAccess> port_trace;
  // Sees the linear address of every processor and DMA read of memory (the fast block
  // paths step aside while it is set).
  std::function<void(uint32_t linear)> on_read;
};

}  // namespace pc
