// The modelled PC: one clock, an event queue, the port bus, memory with the DOS heap, the
// interrupt controller, timer, keyboard, VGA, DMA and sound card, and the BIOS/DOS state.
// Real-mode style free functions (inp, pokeb, SetIntVec, ...) reach the current machine.
#pragma once
#include <array>
#include <cstdint>
#include <fstream>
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
#include "pc/dos.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/machine_bus.h"
#include "pc/memory.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/ports.h"

namespace pc {

class Dma;
class SoundBlaster;

struct MachineConfig {
  ClockMode clock = ClockMode::Virtual;
  std::optional<uint32_t> seed;  // fixes the runtime's random generator
  std::string program_path = "VECBALLS.EXE";
  std::vector<std::string> args;
  std::optional<BlasterSettings> card = BlasterSettings{};  // nullopt: no card
  Console* console = nullptr;  // nullptr: a StringConsole with no input
};

class Machine : public MachineBus {
 public:
  explicit Machine(MachineConfig config = {});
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

  // Moves the clock to t (in real mode also waiting for the host's clock), running events
  // and delivering interrupts on the way.
  void AdvanceTo(Time t);
  // Something may now be deliverable (a request raised, a mask or the flag changed).
  void Kick() { due_ = now_; }

  // The port bus.
  void MapPorts(uint16_t first, uint16_t last, PortDevice* device);
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);  // inline below
  // Device state changed behind the bus (a BIOS mode set): what the last read said about
  // how long its value stays no longer holds.
  void ForgetLastPoll() { last_in_port_ = -1; }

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
  Console& console() { return *console_; }

  // DOS and runtime state.
  ExitProcType exit_proc = nullptr;
  std::mt19937& rng() { return rng_; }
  struct OpenFileState {
    std::ifstream stream;
    uint32_t size = 0;
  };
  std::vector<std::unique_ptr<OpenFileState>>& files() { return files_; }

  // Port accesses as they happen, for tests that check register sequences.
  struct PortAccess {
    Time time;
    uint16_t port;
    uint8_t value;
    bool write;
  };
  bool trace_ports = false;
  std::vector<PortAccess> port_trace;

  // Host hooks.
  std::function<void(uint8_t mode)> on_video_mode;  // after each BIOS mode set
  AudioSink* audio_sink = nullptr;                  // what the sound card plays
 private:
  friend class MachineBus;
  void ServiceDue();
  void RunEventsUntil(Time t);
  void DeliverInterrupts();
  void UpdateDue();
  void SleepUntil(Time t);

  MachineConfig config_;
  bool servicing_ = false;

  struct Event {
    Time at;
    uint64_t seq;
    EventId id;
    std::function<void()> fn;
  };
  std::vector<Event> events_;
  uint64_t next_seq_ = 0;

  std::array<PortDevice*, 65536> ports_{};
  Time last_in_stable_ = kNever;

  Heap heap_;
  std::array<Isr, 256> vectors_{};
  bool if_ = true;
  Pic pic_;
  Pit pit_;
  Keyboard keyboard_;
  std::unique_ptr<Dma> dma_;
  std::unique_ptr<SoundBlaster> sound_card_;
  std::unique_ptr<Console> own_console_;
  Console* console_;
  std::mt19937 rng_;
  std::vector<std::unique_ptr<OpenFileState>> files_;
  int64_t host_epoch_ns_ = 0;  // the host's steady clock at virtual time 0 (real mode)
  static constexpr int64_t kMaxRealLag = 100'000'000;
  Machine* previous_ = nullptr;
};

inline Machine& M() {
  return Machine::Current();
}

inline void Machine::Out(uint16_t port, uint8_t value) {
  Access(kPortAccessCost);
  last_in_port_ = -1;
  if (trace_ports) [[unlikely]]
    port_trace.push_back({now_, port, value, true});
  PortDevice* device = ports_[port];
  // The VGA's ports, most of the program's writes, without the virtual call.
  if (device == vga_.get()) {
    vga_->Out(port, value, now_);
    return;
  }
  if (device) device->Out(port, value, now_);
}

}  // namespace pc
