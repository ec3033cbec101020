// The modelled PC: one clock, an event queue, the port bus, memory with the DOS heap, the
// interrupt controller, timer, keyboard, VGA, DMA and sound card, and the BIOS/DOS state.
// Real-mode style free functions (inp, pokeb, SetIntVec, ...) reach the current machine.
//
// How time passes
// - Clock. One signed count of nanoseconds since power-on (pc/clock.h). It moves only
//   forward, only by what the program does, and is the same on every host.
// - Costs. A port access and a video memory access cost what the machine class's bus and
//   cards take (pc/processor.h: about 1 us for an ISA port, 100 ns to 500 ns for a byte
//   of video memory), charged before the access takes effect; RAM accesses cost nothing
//   of their own.
// - Processor time. The program's routines charge the cycles their code takes
//   (pc::Charge, pc/processor.h; the figures in docs/processor_time.md), which the class
//   turns into time at its clock. The clock moves on by that much; events and interrupts
//   that fall due inside the work run at their own moments and the rest of the work
//   follows them, so a handler's own accesses delay the routine as they would. A charge
//   is not a bus access: it ends a polling loop like any other work.
// - Delivery. Devices schedule events; every event and every interrupt request makes a
//   "due" moment. The first bus access (or delay, pc::Spin) that reaches it runs the
//   events in time order and then, with the interrupt flag set, delivers the pending
//   interrupts: a handler runs inside that access, between the same two accesses on every
//   run. Inside a handler events still run but no interrupt nests.
// - Polling. A device's In may say until when the value it gave cannot change (kNever:
//   only the program's own accesses change it). Reading the same port again with no
//   other access between is a polling loop: the clock jumps to that moment or the next
//   event, whichever is first. The contract: a device never names a moment later than
//   its value could change by time alone; any other access ends the loop, and state
//   changed behind the bus (a BIOS mode set) calls ForgetLastPoll.
// - Periodic events (timer, retrace, the card's steps) re-arm from the moment they were
//   due, not from when they ran, so nothing drifts however late an access comes.
// - Real clock. The same rules; a jump first waits for the host's steady clock to reach
//   that moment, through HostHooks::sleep. A host that falls more than 100 ms behind is
//   forgiven: the lag is dropped at once instead of caught up in a burst.
// - Hooks (pc/host_hooks.h) run inside the program's call stack at the access that made
//   them due, and may end the run by throwing.
//
// Example: the player writes the last length byte of DSP command 14h (8-bit output) at
// t, with time constant 131 (125 us a byte). The card arms its first step at t; the next
// bus access finds it due, takes 40 bytes (5 ms) from its DMA channel, hands them to
// HostHooks::sound as played from t, and re-arms at t + 5 ms. A block of 800 bytes so
// reaches the host in 20 pieces; at t + 100 ms, after the last byte, the card raises its
// interrupt, and the player's handler runs at the first access after that with the flag
// set, acknowledges the card and starts the next block.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "pc/audio.h"
#include "pc/blaster_settings.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/cpu.h"
#include "pc/device_event.h"
#include "pc/dos.h"
#include "pc/heap.h"
#include "pc/host_hooks.h"
#include "pc/keyboard.h"
#include "pc/machine_bus.h"
#include "pc/memory.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/ports.h"
#include "pc/processor.h"
#include "pc/real_clock.h"

namespace pc {

class Dma;
class SoundBlaster;

struct MachineConfig {
  ClockMode clock = ClockMode::Virtual;
  std::optional<uint32_t> seed;  // fixes the runtime's random generator
  std::string program_path;      // argument 0 as the program sees it; each front end sets it
  std::vector<std::string> args;
  std::optional<BlasterSettings> card = BlasterSettings{};  // nullopt: no card
  const MachineClass* machine_class = nullptr;              // nullptr: DefaultMachineClass()
};

class Machine : public MachineBus {
 public:
  explicit Machine(MachineConfig config = {}, HostHooks hooks = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The machine that the free functions reach: the most recently constructed live one.
  static Machine& Current() { return static_cast<Machine&>(CurrentBus()); }

  const MachineConfig& config() const { return config_; }

  // Events run in time order at delivery points; an event may schedule others.
  using EventId = uint64_t;
  EventId Schedule(Time at, std::function<void()> fn);
  void Cancel(EventId id);
  Time NextEventTime() const;

  // A device's own recurring event (see pc/device_event.h).
  // Once per device event, which must outlive the machine's use of it.
  void AddDeviceEvent(DeviceEvent* event);
  void Arm(DeviceEvent& event, Time at) {
    event.at = at;
    event.seq = ++next_seq_;
    if (at < due_) due_ = at;
    // The first one stays known unless it is the one that moves (a later arming of the
    // same moment runs after it).
    if (&event == first_device_) {
      first_known_ = false;
    } else if (first_known_ && (!first_device_ || at < first_device_->at)) {
      first_device_ = &event;
    }
  }
  void Disarm(DeviceEvent& event) {
    event.at = kNever;
    if (&event == first_device_) first_known_ = false;
  }
  // Whether the device event that runs now may go on at once with its next runs instead of
  // being armed for each: the machine would run each next anyway, with nothing between (no
  // other event before or at its moment, no interrupt to deliver, no return to the program).
  // Made as the event starts; Next(at) says whether its next run, due at `at`, goes on at
  // once. Something armed or scheduled in the meantime (by a hook) ends the run. The event
  // must not be armed until it stops.
  class RunThrough {
   public:
    RunThrough(const Machine& machine, const DeviceEvent& event)
        : machine_(machine), event_(event) {}
    bool Next(Time at) {
      // Most runs end at the machine's target: the other events only when they may not.
      if (at > machine_.running_until_) return false;
      if (!known_) Look();
      return at <= until_ && machine_.next_seq_ == seq_ && !machine_.InterruptDeliverable();
    }

   private:
    void Look();
    const Machine& machine_;
    const DeviceEvent& event_;
    bool known_ = false;
    Time until_ = 0;    // the last moment a next run may have
    uint64_t seq_ = 0;  // nothing armed or scheduled since
  };

  // Moves the clock to t (in real mode also waiting for the host's clock), running events
  // and delivering interrupts on the way.
  void AdvanceTo(Time t);
  // Something may now be deliverable (a request raised, a mask or the flag changed).
  void Kick() { due_ = now_; }

  // The port bus (In and Out are the bus's).
  void MapPorts(uint16_t first, uint16_t last, PortDevice* device);
  // Device state changed behind the bus (a BIOS mode set): what the last read said about
  // how long its value stays no longer holds.
  void ForgetLastPoll() { EndPoll(); }

  // Memory (the accessors are the bus's).
  Heap& heap() { return heap_; }

  // Interrupts.
  Isr& vector(uint8_t n) { return vectors_[n]; }
  bool interrupt_flag() const { return if_; }
  void SetInterruptFlag(bool on);
  void RaiseIrq(int line);
  Pic& pic() { return pic_; }

  Pit& timer() { return pit_; }
  Keyboard& keyboard() { return keyboard_; }
  Dma& dma() { return *dma_; }
  SoundBlaster* sound_card() { return sound_card_.get(); }
  Console& console() { return hooks.console ? *hooks.console : own_console_; }
  // The real clock's pace (real mode): a front end may change its rate or move it, from a
  // hook, between two of the program's accesses.
  RealClock& real_clock() { return real_clock_; }

  // What the machine tells its host and asks of it; may change while the program runs.
  HostHooks hooks;

  // DOS and runtime state.
  ExitProcType exit_proc = nullptr;
  std::mt19937& rng() { return rng_; }
  struct OpenFileState {
    struct Close {
      void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Close> stream;
    uint32_t size = 0;
  };
  std::vector<std::unique_ptr<OpenFileState>>& files() { return files_; }

 private:
  friend class MachineBus;
  void ServiceDue();
  void RunEventsUntil(Time t);
  [[gnu::noinline]] void RunQueuedEvent();
  [[gnu::noinline]] void DeliverInterrupts();
  bool InterruptDeliverable() const { return if_ && pic_.Deliverable() >= 0; }
  void DeliverPending() {
    if (InterruptDeliverable()) DeliverInterrupts();
  }
  void UpdateDue();
  void SleepUntil(Time t);

  MachineConfig config_;
  bool servicing_ = false;
  Time running_until_ = 0;  // the bound of the events RunEventsUntil runs now

  struct Event {
    Time at;
    uint64_t seq;
    EventId id;
    std::function<void()> fn;
  };
  std::vector<Event> events_;  // latest first: the next one at the back
  uint64_t next_seq_ = 0;
  static constexpr int kMaxDeviceEvents = 8;
  std::array<DeviceEvent*, kMaxDeviceEvents> device_events_{};
  int device_event_count_ = 0;
  // The armed device event that runs first, or nullptr; found again only after the one it
  // was has moved, since nearly every look at the clock asks for it.
  DeviceEvent* FirstDeviceEvent() const {
    if (!first_known_) FindFirstDeviceEvent();
    return first_device_;
  }
  void FindFirstDeviceEvent() const;
  mutable DeviceEvent* first_device_ = nullptr;
  mutable bool first_known_ = false;

  Heap heap_;
  std::array<Isr, 256> vectors_{};
  bool if_ = true;
  Pic pic_;
  Pit pit_;
  Keyboard keyboard_;
  std::unique_ptr<Dma> dma_;
  std::unique_ptr<SoundBlaster> sound_card_;
  StringConsole own_console_;
  std::mt19937 rng_;
  std::vector<std::unique_ptr<OpenFileState>> files_;
  RealClock real_clock_;  // the host's moment of each virtual one (real mode)
  static constexpr int64_t kMaxRealLag = 100'000'000;
  Machine* previous_ = nullptr;
};

inline Machine& M() {
  return Machine::Current();
}

}  // namespace pc
