#include "pc/machine.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "pc/bios.h"
#include "pc/dma.h"
#include "pc/port_names.h"
#include "pc/soundblaster.h"
#include "pc/vga.h"

namespace pc {

namespace {
int64_t HostNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

Machine::Machine(MachineConfig config, HostHooks host_hooks)
    : MachineBus(config.machine_class ? *config.machine_class : DefaultMachineClass()),
      hooks(std::move(host_hooks)),
      config_(std::move(config)),
      pit_(*this),
      keyboard_(*this) {
  previous_ = current_ ? &Current() : nullptr;
  current_ = this;
  real_clock_ = RealClock(HostNowNs());

  for (int v = 0; v < 256; ++v) vectors_[v] = nullptr;
  vectors_[0x08] = bios::TimerInterrupt;
  vectors_[0x09] = bios::KeyboardInterrupt;
  for (int v = 0x0A; v <= 0x0F; ++v) vectors_[v] = bios::SpuriousInterrupt;

  MapPorts(ports::kPicCommand, ports::kPicMask, &pic_);
  MapPorts(ports::kKeyboardData, ports::kKeyboardData, &keyboard_);
  MapPorts(ports::kKeyboardControl, ports::kKeyboardControl, &keyboard_);
  MapPorts(ports::kKeyboardStatus, ports::kKeyboardStatus, &keyboard_);
  vga_ = std::make_unique<Vga>(*this);
  MapPorts(ports::kVgaFirst, ports::kVgaLast, vga_.get());
  dma_ = std::make_unique<Dma>(*this);
  MapPorts(ports::kDmaFirst, ports::kDmaLast, dma_.get());
  MapPorts(ports::kDmaPageFirst, ports::kDmaPageLast, dma_.get());
  if (config_.card) {
    sound_card_ = std::make_unique<SoundBlaster>(*this, *config_.card);
    MapPorts(config_.card->base,
             static_cast<uint16_t>(config_.card->base + ports::kBlasterPorts - 1),
             sound_card_.get());
  }

  // The BIOS data area as the power-on self test leaves it; the clock starts at midnight
  // so that a virtual run does not depend on the host's time of day.
  ram()[0x400 + kKeyboardHeadOffset] = kKeyboardBufferOffset;
  ram()[0x400 + kKeyboardTailOffset] = kKeyboardBufferOffset;
  ram()[0x400 + kVideoModeOffset] = 0x03;
  if (config_.clock == ClockMode::Real) {
    auto now = std::chrono::system_clock::now();
    std::time_t tt = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&tt, &local);
    uint32_t seconds =
        static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    uint32_t ticks = static_cast<uint32_t>(static_cast<uint64_t>(seconds) * 1193182 / 65536);
    for (int i = 0; i < 4; ++i) ram()[0x46C + i] = static_cast<uint8_t>(ticks >> (8 * i));
  }
  rng_.seed(config_.seed.value_or(5489u));
  pit_.Start();
  UpdateDue();
}

Machine::~Machine() {
  // Devices may hold events that refer to them; drop those first.
  events_.clear();
  device_event_count_ = 0;
  first_device_ = nullptr;
  if (current_ == this) current_ = previous_;
}

namespace {
// The queue is kept latest first, so that the next event is at the back: taking it and
// finding its time cost nothing, and a new event (mostly the soonest) goes in near the end.
bool Later(Time at_a, uint64_t seq_a, Time at_b, uint64_t seq_b) {
  return at_a != at_b ? at_a > at_b : seq_a > seq_b;
}
}  // namespace

Machine::EventId Machine::Schedule(Time at, std::function<void()> fn) {
  EventId id = ++next_seq_;
  auto pos = std::upper_bound(events_.begin(), events_.end(), at,
                              [id](Time t, const Event& e) { return Later(t, id, e.at, e.seq); });
  events_.insert(pos, Event{at, id, id, std::move(fn)});
  if (at < due_) due_ = at;
  return id;
}

void Machine::Cancel(EventId id) {
  std::erase_if(events_, [id](const Event& e) { return e.id == id; });
}

void Machine::AddDeviceEvent(DeviceEvent* event) {
  if (device_event_count_ == kMaxDeviceEvents) throw std::logic_error("too many device events");
  device_events_[device_event_count_++] = event;
  first_known_ = false;
}

void Machine::FindFirstDeviceEvent() const {
  first_known_ = true;
  first_device_ = nullptr;
  if (device_event_count_ == 0) return;
  // Which device comes next changes from event to event: selects, not branches (a disarmed
  // event's kNever sorts after every armed one).
  DeviceEvent* first = device_events_[0];
  for (int i = 1; i < device_event_count_; ++i) {
    DeviceEvent* e = device_events_[i];
    const bool earlier = (e->at < first->at) | ((e->at == first->at) & (e->seq < first->seq));
    first = earlier ? e : first;
  }
  first_device_ = first->at == kNever ? nullptr : first;
}

Time Machine::NextEventTime() const {
  Time t = events_.empty() ? kNever : events_.back().at;
  if (const DeviceEvent* device = FirstDeviceEvent()) t = std::min(t, device->at);
  return t;
}

void Machine::UpdateDue() {
  due_ = NextEventTime();
  if (InterruptDeliverable()) due_ = now_;
}

void Machine::RunThrough::Look() {
  known_ = true;
  seq_ = machine_.next_seq_;
  until_ = machine_.running_until_;
  if (!machine_.events_.empty()) until_ = std::min(until_, machine_.events_.back().at - 1);
  // Another event at the same moment was armed first and runs first.
  for (int i = 0; i < machine_.device_event_count_; ++i) {
    const DeviceEvent* other = machine_.device_events_[i];
    if (other == &event_ || other->at > until_) continue;
    if (other->passable && other->passable(other->device)) continue;
    until_ = other->at - 1;
  }
}

void Machine::RunEventsUntil(Time t) {
  // A handler's accesses run the events due at their moments in a call of their own.
  struct Bound {
    Time& until;
    Time saved;
    ~Bound() { until = saved; }
  } bound{running_until_, running_until_};
  running_until_ = t;
  // Device events are nearly all of them: theirs is the short way; the queue's events, and
  // the interrupts they may raise, go through calls of their own.
  for (;;) {
    DeviceEvent* device = FirstDeviceEvent();
    if (!events_.empty() &&
        (!device || Later(device->at, device->seq, events_.back().at, events_.back().seq))) {
      if (events_.back().at > t || events_.back().at == kNever) break;
      RunQueuedEvent();
    } else {
      if (!device || device->at > t) break;
      if (device->at > now_) now_ = device->at;
      Disarm(*device);
      device->run(device->device);
    }
    DeliverPending();
  }
  if (t > now_) now_ = t;
}

void Machine::RunQueuedEvent() {
  Event e = std::move(events_.back());
  events_.pop_back();
  if (e.at > now_) now_ = e.at;
  e.fn();
}

namespace {
// Sets a flag back when its scope ends, also when a host stop unwinds through it: the
// program's exit procedures then run on a processor that is in no handler and has the flag
// a return from the handler would have left (what stays in service at the interrupt
// controller stays, as on the hardware).
struct FlagBack {
  bool& flag;
  bool value;
  ~FlagBack() { flag = value; }
};
}  // namespace

void Machine::DeliverInterrupts() {
  while (if_) {
    int line = pic_.Deliverable();
    if (line < 0) return;
    uint8_t vec = pic_.Acknowledge(line);
    Isr handler = vectors_[vec];
    // The processor clears the interrupt flag on entry; IRET restores it.
    if_ = false;
    FlagBack iret{if_, true};
    if (handler) handler();
  }
}

void Machine::ServiceDue() {
  if (servicing_) {
    // A handler's own accesses: run the events that fell due, never a nested interrupt.
    RunEventsUntil(now_);
    due_ = NextEventTime();
    return;
  }
  servicing_ = true;
  {
    FlagBack done{servicing_, false};
    RunEventsUntil(now_);
    DeliverPending();
  }
  UpdateDue();
}

void Machine::SleepUntil(Time t) {
  if (config_.clock != ClockMode::Real) return;
  int64_t target = real_clock_.HostTime(t);
  int64_t host = HostNowNs();
  if (target <= host) return;
  if (hooks.sleep) {
    hooks.sleep(target - host);
  } else {
    std::this_thread::sleep_for(std::chrono::nanoseconds(target - host));
  }
}

void Machine::AdvanceTo(Time t) {
  if (config_.clock == ClockMode::Real) {
    // The host may fall behind (a slow present, a busy machine): the program still sees
    // every event at its own moment, and a lag that grows too long is forgiven at once
    // rather than caught up in a burst.
    int64_t lag = HostNowNs() - real_clock_.HostTime(t);
    if (lag > kMaxRealLag) real_clock_.Shift(lag);
  }
  const bool outer = !servicing_;
  {
    servicing_ = true;
    FlagBack done{servicing_, !outer};
    if (config_.clock == ClockMode::Virtual) {
      // Nothing to wait for: the events up to t run in one go, each followed by the
      // interrupts it makes deliverable, as the loop below would.
      RunEventsUntil(t);
    }
    while (now_ < t) {
      Time next = std::min(NextEventTime(), t);
      if (next > now_) SleepUntil(next);
      RunEventsUntil(next);
      if (outer) DeliverPending();
    }
  }
  if (outer) {
    DeliverPending();
    UpdateDue();
  }
}

void Machine::SetInterruptFlag(bool on) {
  if_ = on;
  if (on) Kick();
}

void Machine::RaiseIrq(int line) {
  pic_.Raise(line);
  Kick();
}

void Machine::MapPorts(uint16_t first, uint16_t last, PortDevice* device) {
  for (uint32_t p = first; p <= last; ++p) ports_[p] = device;
}

}  // namespace pc
