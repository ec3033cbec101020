#include "pc/machine_bus.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "pc/machine.h"
#include "pc/port_names.h"

namespace pc {

MachineBus::MachineBus(const MachineClass& cls)
    : processor_(cls),
      port_cost_(cls.port_cost),
      vga_port_cost_(cls.vga_port_cost),
      video_cost_(cls.video_memory_cost),
      ram_(static_cast<RamByte*>(std::calloc(kMemorySize, 1))),
      // A table of 65536 device pointers, all null: calloc's zero pages cost nothing until used.
      ports_(static_cast<PortDevice**>(
          std::calloc(0x10000, sizeof(PortDevice*)))) {  // NOLINT(bugprone-sizeof-expression)
  if (!ram_ || !ports_) throw std::bad_alloc();
}

void MachineBus::NoMachine() {
  throw std::logic_error("no modelled PC is running");
}

void MachineBus::Service() {
  static_cast<Machine*>(this)->ServiceDue();
}

void MachineBus::SpendPastDue(Time t) {
  // Up to each due moment, serve it, and go on with what is left of the work; an interrupt
  // handler's own accesses delay the rest of the work, as they would.
  while (t > 0 && !EndsBeforeDue(t)) {
    const Time step = due_ > now_ ? due_ - now_ : 0;
    now_ += step;
    t -= step;
    Service();
    if (due_ <= now_) break;  // an interrupt held back by the flag: nothing more can happen
  }
  now_ += t;
  if (now_ >= due_) Service();
}

void MachineBus::SkipPolling(Time stable_until) {
  Machine& m = *static_cast<Machine*>(this);
  m.AdvanceTo(std::min(stable_until, m.NextEventTime()));
}

uint8_t MachineBus::In(uint16_t port) {
  PortDevice* device = ports_[port];
  Access(device == vga_.get() ? vga_port_cost_ : port_cost_);
  if (!device) {
    EndPoll();
    if (probes.trace_ports) probes.port_trace.push_back({now_, port, 0xFF, false});
    return 0xFF;
  }
  // The same port read again with nothing in between is a polling loop: nothing it can see
  // changes before the device said, so move on to that moment (or an earlier event).
  if (last_in_port_ == port && last_in_stable_ != kNever && last_in_stable_ > now_)
    SkipPolling(last_in_stable_);
  Time stable = kNever;
  uint8_t value = device->In(port, now_, &stable);
  last_in_port_ = port;
  last_in_stable_ = stable;
  if (probes.trace_ports) probes.port_trace.push_back({now_, port, value, false});
  return value;
}

uint32_t MachineBus::DrawPlanePictures(uint16_t seg, uint16_t stride, const PlanePicture* pictures,
                                       uint32_t count) {
  if (probes.trace_ports || !vga_->TakesPlaneWords()) return 0;
  // The pictures whose work and accesses, after those of the ones before, end before the
  // moment: each one's stores would have gone at once after its charge. Nothing sees the
  // planes before the clock moves, so each is stored as soon as it is known to be one.
  Cycles work;
  Time accesses = 0;
  uint32_t n = 0;
  for (; n < count; ++n) {
    const PlanePicture& p = pictures[n];
    if (p.count == 0) break;
    const uint32_t end = uint32_t{p.base} + (p.count - 1) * stride + Vga::kPlaneRowWords;
    const uint32_t window = ((uint32_t{seg} << 4) + p.base - kVideoWindow) & (kMemorySize - 1);
    if (end > 0x10000 || window + (end - p.base) > kVideoWindowSize) break;
    const Cycles with = work + p.work;
    const Time more = accesses + Time{2 * p.planes} * vga_port_cost_ + Time{p.stores} * video_cost_;
    if (!EndsBeforeDue(processor_.TimeOf(with) + more)) break;
    work = with;
    accesses = more;
    vga_->StorePlaneRows(static_cast<uint16_t>(window), stride, p.rows, p.count);
  }
  if (n == 0) return 0;
  vga_->Out(ports::kSequencerIndex, ports::kSeqMapMask, now_);
  vga_->Out(ports::kSequencerData, pictures[n - 1].last_map_mask, now_);
  TakeBatch(processor_.TimeFor(work, 1) + accesses);
  return n;
}

void MachineBus::MoveStringInPieces(uint16_t ds, uint16_t si, uint16_t es, uint16_t di,
                                    uint32_t count) {
  const Time byte_cost = 2 * video_cost_;
  while (count > 0) {
    const uint32_t source = Linear(ds, si);
    const uint32_t dest = Linear(es, di);
    // Within the window and before the next due moment no access can run an event or see
    // an interrupt: those bytes go in one run and the clock moves once. The byte whose
    // accesses reach that moment goes the single-access way.
    if (!probes.on_read && source - kVideoWindow < kVideoWindowSize &&
        dest - kVideoWindow < kVideoWindowSize && EndsBeforeDue(byte_cost)) {
      // The division only when the moment falls inside the copy.
      const Time room = due_ - now_ - 1;
      uint32_t n =
          Time{count} * byte_cost <= room ? count : static_cast<uint32_t>(room / byte_cost);
      // Neither offset wraps nor leaves the window within the run.
      n = std::min(n, std::min(0x10000u - si, 0x10000u - di));
      n = std::min(n, kVideoWindow + kVideoWindowSize - std::max(source, dest));
      vga_->MoveLatched(static_cast<uint16_t>(source - kVideoWindow),
                        static_cast<uint16_t>(dest - kVideoWindow), n);
      TakeBatch(byte_cost * n);
      si = static_cast<uint16_t>(si + n);
      di = static_cast<uint16_t>(di + n);
      count -= n;
      continue;
    }
    WriteByte(dest, ReadByte(source));
    si = static_cast<uint16_t>(si + 1);
    di = static_cast<uint16_t>(di + 1);
    --count;
  }
}

}  // namespace pc
