// The machine classes (processor, clock and what the cards on the bus take per access) and
// the processor that turns a routine's cycles into time at its clock.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pc/clock.h"

namespace pc {

enum class CpuFamily : uint8_t { k386, k486 };

// One unit of a routine's work, in cycles on each processor family.
struct Cycles {
  uint32_t i386 = 0;
  uint32_t i486 = 0;
};
constexpr Cycles operator+(Cycles a, Cycles b) {
  return {a.i386 + b.i386, a.i486 + b.i486};
}
constexpr Cycles operator*(Cycles a, uint32_t n) {
  return {a.i386 * n, a.i486 * n};
}

// A PC as people bought them: the processor and its clock, and what the cards on its bus
// take per access. A port access and a video memory access cost the whole time of the
// instruction that makes it: the processor waits for the bus.
struct MachineClass {
  std::string_view name;
  std::string_view description;  // one line for the README and --help
  CpuFamily family = CpuFamily::k486;
  int64_t clock_hz = 0;
  Time port_cost = 0;          // IN or OUT to a card on the ISA bus, or the motherboard's chips
  Time vga_port_cost = 0;      // IN or OUT to the VGA's registers
  Time video_memory_cost = 0;  // one byte of video memory read or written
};

std::span<const MachineClass> MachineClasses();
const MachineClass& DefaultMachineClass();
// nullptr when there is no class of that name.
const MachineClass* FindMachineClass(std::string_view name);
// The names, comma-separated, for messages.
std::string MachineClassNames();

// The processor of one machine: turns cycles into time at its clock.
class Processor {
 public:
  explicit Processor(const MachineClass& cls);
  const MachineClass& machine_class() const { return *class_; }

  // Time for `count` units of `work`; the fractions of a nanosecond carry over to the next
  // charge, so that many small charges add up to the same time as one large one.
  Time TimeFor(Cycles work, uint32_t count) {
    const uint64_t cycles = uint64_t{family_ == CpuFamily::k386 ? work.i386 : work.i486} * count;
    const uint64_t ps = cycles * ps_per_cycle_ + carry_ps_;
    carry_ps_ = ps % 1000;
    const auto t = static_cast<Time>(ps / 1000);
    busy_ += t;
    charged_[group_] += t;
    return t;
  }
  // The time TimeFor(work, 1) would give now, without charging it: the time of several
  // charges one after another is that of their sum.
  Time TimeOf(Cycles work) const {
    const uint64_t cycles = family_ == CpuFamily::k386 ? work.i386 : work.i486;
    return static_cast<Time>((cycles * ps_per_cycle_ + carry_ps_) / 1000);
  }
  // All processor time charged since power-on.
  Time busy() const { return busy_; }

  // Where the time goes, for inspection: the program numbers its routine groups and says
  // when its work moves to another; a group's charges, and the clock's time between the
  // moves into and out of it, add up to its totals. Group 0 until the program says.
  static constexpr int kGroups = 8;
  void EnterGroup(int group, Time now) {
    spent_[group_] += now - group_since_;
    group_since_ = now;
    group_ = group & (kGroups - 1);
    moves_[move_count_++ % kMoveLog] = {now, group_};
  }
  // The latest moves between groups, for a view of when in a frame each group's work ran:
  // move n of those since power-on, for n from move_count() - kMoveLog (or 0) up.
  struct GroupMove {
    Time at = 0;
    int group = 0;
  };
  static constexpr int kMoveLog = 64;
  uint64_t move_count() const { return move_count_; }
  const GroupMove& move(uint64_t n) const { return moves_[n % kMoveLog]; }
  int group() const { return group_; }
  Time charged(int group) const { return charged_[group & (kGroups - 1)]; }
  // Up to `now` for the group the work is in.
  Time spent(int group, Time now) const {
    const int g = group & (kGroups - 1);
    return spent_[g] + (g == group_ ? now - group_since_ : 0);
  }

 private:
  const MachineClass* class_;
  CpuFamily family_;
  uint64_t ps_per_cycle_;
  uint64_t carry_ps_ = 0;
  Time busy_ = 0;
  int group_ = 0;
  Time group_since_ = 0;
  std::array<Time, kGroups> charged_{};
  std::array<Time, kGroups> spent_{};
  uint64_t move_count_ = 0;
  std::array<GroupMove, kMoveLog> moves_{};
};

}  // namespace pc
