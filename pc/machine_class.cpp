#include "pc/machine_class.h"

#include <array>

namespace pc {

namespace {

// The ISA bus runs at about 8 MHz whatever the processor: an I/O cycle there takes close to
// a microsecond. A VGA on the local bus answers at the processor's bus clock.
constexpr std::array kClasses = {
    MachineClass{"386sx-16", "386SX at 16 MHz, 16-bit ISA VGA", CpuFamily::k386, 16'000'000,
                 Nanoseconds(1250), Nanoseconds(1250), Nanoseconds(500)},
    MachineClass{"386dx-25", "386DX at 25 MHz, 16-bit ISA VGA", CpuFamily::k386, 25'000'000,
                 Microseconds(1), Microseconds(1), Nanoseconds(300)},
    MachineClass{"386dx-33", "386DX at 33 MHz, fast 16-bit ISA VGA", CpuFamily::k386, 33'333'333,
                 Microseconds(1), Microseconds(1), Nanoseconds(250)},
    MachineClass{"486dx-33", "486DX at 33 MHz, VESA local-bus VGA", CpuFamily::k486, 33'333'333,
                 Microseconds(1), Nanoseconds(300), Nanoseconds(120)},
    MachineClass{"486dx2-66", "486DX2 at 66 MHz, VESA local-bus VGA", CpuFamily::k486, 66'666'667,
                 Microseconds(1), Nanoseconds(250), Nanoseconds(100)},
};

constexpr std::string_view kDefaultClass = "486dx2-66";

}  // namespace

std::span<const MachineClass> MachineClasses() {
  return kClasses;
}

const MachineClass& DefaultMachineClass() {
  return *FindMachineClass(kDefaultClass);
}

const MachineClass* FindMachineClass(std::string_view name) {
  for (const MachineClass& c : kClasses) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

std::string MachineClassNames() {
  std::string names;
  for (const MachineClass& c : kClasses) {
    if (!names.empty()) names += ", ";
    names += c.name;
  }
  return names;
}

Processor::Processor(const MachineClass& cls)
    : class_(&cls),
      family_(cls.family),
      ps_per_cycle_(static_cast<uint64_t>((1'000'000'000'000 + cls.clock_hz / 2) / cls.clock_hz)) {}

}  // namespace pc
