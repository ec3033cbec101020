// The part of the machine that every processor access reaches: the clock with the moment the
// next event or interrupt falls due, the processor, RAM, the port bus and the VGA behind the
// A000h window. Kept apart from pc/machine.h so that the byte accessors (pc/memory.h), the
// port writes (pc/ports.h) and the processor's charges (pc/processor.h) can be inline: they
// are the program's hottest paths.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "pc/address.h"
#include "pc/clock.h"
#include "pc/flush_check.h"
#include "pc/machine_class.h"
#include "pc/port_device.h"
#include "pc/probes.h"
#include "pc/row_copy_kernel.h"
#include "pc/vga.h"

namespace pc {

// A RAM byte: not a character type, so that the compiler knows a store to RAM leaves the
// clock and the devices' state alone and keeps them in registers across accesses.
enum class RamByte : uint8_t {};

// A picture drawn as pc::DrawPlaneRows draws one (see there), after the processor's work
// that comes before it.
struct PlanePicture {
  Cycles work;
  uint16_t base;
  const Vga::PlaneRow* rows;
  uint32_t count;
  uint32_t planes;
  uint32_t stores;
  uint8_t last_map_mask;
};

class MachineBus {
 public:
  // The bus of the machine that the free functions reach (see Machine::Current).
  [[gnu::always_inline]] static MachineBus& CurrentBus() {
    if (!current_) [[unlikely]]
      NoMachine();
    return *current_;
  }
  static bool HasCurrent() { return current_ != nullptr; }

  Time Now() const { return now_; }
  Processor& processor() { return processor_; }

  // Accounts for one bus access of the given cost; runs due events and delivers pending
  // interrupts when any are due.
  [[gnu::always_inline]] void Access(Time cost) {
    now_ += cost;
    if (now_ >= due_) [[unlikely]]
      Service();
  }
  // The processor's own work for that long (pc/processor.h): events and interrupts that
  // fall due within it run at their own moments, and the work goes on after them.
  [[gnu::always_inline]] void Spend(Time t) {
    EndPoll();  // work between two status reads: not a pure polling loop
    if (EndsBeforeDue(t)) [[likely]] {
      now_ += t;
      return;
    }
    SpendPastDue(t);
  }

  // What one access costs on this machine's bus (its class, pc/processor.h).
  Time port_cost() const { return port_cost_; }
  Time vga_port_cost() const { return vga_port_cost_; }
  Time video_memory_cost() const { return video_cost_; }

  // The port bus. A read of the same port again with nothing in between is a polling loop
  // (see pc/machine.h).
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  // outpw: the low byte to port, the high byte to port + 1, two accesses.
  void OutWord(uint16_t port, uint16_t value);

  uint8_t* ram() { return reinterpret_cast<uint8_t*>(ram_.get()); }
  uint8_t ReadByte(uint32_t linear);
  void WriteByte(uint32_t linear, uint8_t value);
  // The same from seg:off, telling video memory from the rest with one compare.
  void WriteAt(uint16_t seg, uint16_t off, uint8_t value);
  // rep movsb: count bytes from ds:si to es:di in ascending order, each one read then one
  // write at the cost of two memory accesses; the offsets wrap within their segments.
  void MoveString(uint16_t ds, uint16_t si, uint16_t es, uint16_t di, uint32_t count);

  Vga& vga() { return *vga_; }

  // See pc::DrawPlaneRows below.
  bool DrawPlaneRows(uint16_t seg, uint16_t base, uint16_t stride, const Vga::PlaneRow* rows,
                     uint32_t count, uint32_t planes, uint32_t stores, uint8_t last_map_mask) {
    const Time cost = Time{2 * planes} * vga_port_cost_ + Time{stores} * video_cost_;
    if (count == 0 || probes.trace_ports || !vga_->TakesPlaneWords() || !EndsBeforeDue(cost))
      return false;
    const uint32_t end = uint32_t{base} + (count - 1) * stride + Vga::kPlaneRowWords;
    const uint32_t window = ((uint32_t{seg} << 4) + base - kVideoWindow) & (kMemorySize - 1);
    if (end > 0x10000 || window + (end - base) > kVideoWindowSize) return false;
    vga_->StorePlaneRows(static_cast<uint16_t>(window), stride, rows, count);
    vga_->Out(ports::kSequencerIndex, ports::kSeqMapMask, now_);
    vga_->Out(ports::kSequencerData, last_map_mask, now_);
    TakeBatch(cost);
    return true;
  }

  // See pc::DrawPlanePictures below.
  uint32_t DrawPlanePictures(uint16_t seg, uint16_t stride, const PlanePicture* pictures,
                             uint32_t count);

  // See pc::ReadPlanePixel below.
  bool ReadPlanePixel(uint16_t seg, uint16_t off, uint8_t plane, uint8_t* value) {
    const Time cost = 2 * vga_port_cost_ + video_cost_;
    const uint32_t window = ((uint32_t{seg} << 4) + off - kVideoWindow) & (kMemorySize - 1);
    if (!EndsBeforeDue(cost) || probes.trace_ports || probes.on_read ||
        window >= kVideoWindowSize || !vga_->TakesPlaneReads() ||
        ports_[ports::kGraphicsIndex] != vga_.get() || ports_[ports::kGraphicsData] != vga_.get())
      return false;
    *value = vga_->ReadPlaneAt(static_cast<uint16_t>(window), plane);
    TakeBatch(cost);
    return true;
  }

  // See pc::PutPlanePixels below.
  bool PutPlanePixels(uint16_t seg, const Vga::PlaneWord* pixels, uint32_t count,
                      uint16_t highest) {
    if (count == 0) return false;
    const int last_plane = std::countr_zero(pixels[count - 1].planes) / 8;
    return PutPlaneWords(seg, 0, pixels, count, count, static_cast<uint8_t>(1u << last_plane),
                         highest);
  }
  // See pc::PutPlaneWords below.
  bool PutPlaneWords(uint16_t seg, uint16_t base, const Vga::PlaneWord* words, uint32_t count,
                     uint32_t pixels, uint8_t last_map_mask, uint16_t highest) {
    const Time cost = Time{pixels} * (2 * vga_port_cost_ + video_cost_);
    if (pixels == 0 || probes.trace_ports || !vga_->TakesPlaneWords() || !EndsBeforeDue(cost))
      return false;
    const uint32_t window = ((uint32_t{seg} << 4) - kVideoWindow) & (kMemorySize - 1);
    if (window + base + highest >= kVideoWindowSize) return false;
    vga_->StorePlaneWords(static_cast<uint16_t>(window + base), words, count);
    vga_->Out(ports::kSequencerIndex, ports::kSeqMapMask, now_);
    vga_->Out(ports::kSequencerData, last_map_mask, now_);
    TakeBatch(cost);
    return true;
  }

  // rep outsb: count bytes to one port, each its own access.
  void OutString(uint16_t port, const uint8_t* bytes, uint32_t count) {
    // The DAC's data port, the palette uploads: nothing the writes do depends on the time
    // or moves a due moment, so before the next one they go at once.
    if (port == ports::kDacData && ports_[port] == vga_.get()) {
      vga_->WakeRetrace(now_);
      if (!probes.trace_ports && EndsBeforeDue(Time{count} * vga_port_cost_)) {
        vga_->WriteDacBytes(bytes, count);
        TakeBatch(Time{count} * vga_port_cost_);
        return;
      }
    }
    for (uint32_t i = 0; i < count; ++i) Out(port, bytes[i]);
  }

  // See pc::LatchThroughMask below.
  [[gnu::always_inline]] bool LatchThroughMask(uint8_t mask, uint16_t source, uint16_t dest) {
    const Time cost = vga_port_cost_ + 2 * video_cost_;
    if (!EndsBeforeDue(cost) || probes.trace_ports || probes.on_read ||
        !vga_->TakesMaskedLatchCopies()) [[unlikely]]
      return false;
    vga_->Out(ports::kSequencerData, mask, now_);
    vga_->Write(dest, vga_->Read(source));
    TakeBatch(cost);
    return true;
  }

  // See pc::LatchThroughMasks below.
  bool LatchThroughMasks(const Vga::MaskedCopy* copies, uint32_t count) {
    const Time cost = Time{count} * (vga_port_cost_ + 2 * video_cost_);
    if (!EndsBeforeDue(cost) || probes.trace_ports || probes.on_read ||
        !vga_->TakesMaskedLatchCopies())
      return false;
    vga_->CopyThroughMasks(copies, count);
    TakeBatch(cost);
    return true;
  }

  // See pc::LatchThroughMaskRoom below.
  uint32_t LatchThroughMaskRoom() const { return Room(vga_port_cost_ + 2 * video_cost_); }

  // See pc::LatchThroughMaskRun below.
  bool LatchThroughMaskRun(uint16_t source, uint16_t dest, const uint32_t* masks, uint32_t span,
                           uint32_t last, uint8_t last_mask, uint32_t copies) {
    const Time cost = Time{copies} * (vga_port_cost_ + 2 * video_cost_);
    if (copies == 0 || !EndsBeforeDue(cost) || probes.trace_ports || probes.on_read ||
        !vga_->TakesMaskedLatchCopies() ||
        !vga_->CopyMaskedRun(source, dest, masks, span, last, last_mask))
      return false;
    TakeBatch(cost);
    return true;
  }

  // What tests watch (port traces, memory reads); no front end sets these.
  Probes probes;

 protected:
  friend class StoreRun;
  friend class MoveRun;
  explicit MachineBus(const MachineClass& cls);
  ~MachineBus() = default;
  MachineBus(const MachineBus&) = delete;
  MachineBus& operator=(const MachineBus&) = delete;

  // The one rule of every fast path that takes a batch of accesses (or a stretch of work)
  // at once: nothing can come between them only if all of it ends before the next due
  // moment. The access that reaches that moment goes the single way, so events and
  // interrupts still come between exactly the same two accesses.
  [[gnu::always_inline]] bool EndsBeforeDue(Time cost) const { return due_ - now_ > cost; }
  // How many batches of that cost each end before the next due moment, one after another.
  uint32_t Room(Time each) const {
    if (due_ <= now_) return 0;
    const Time room = (each > 0 ? (due_ - now_ - 1) / each : kNever);
    return static_cast<uint32_t>(std::min<Time>(room, std::numeric_limits<uint32_t>::max()));
  }
  // Any access or work but a read of the polled port again ends a polling loop.
  void EndPoll() { last_in_port_ = -1; }
  // A batch that EndsBeforeDue allowed: the clock moves once, at its end.
  void TakeBatch(Time cost) {
    now_ += cost;
    EndPoll();
  }

  // MoveString's way when the copy does not go in one run.
  void MoveStringInPieces(uint16_t ds, uint16_t si, uint16_t es, uint16_t di, uint32_t count);

  [[noreturn]] static void NoMachine();
  // Runs the events that fell due and delivers interrupts (the machine's work).
  void Service();
  void SpendPastDue(Time t);
  // A polling read's jump to the moment the device named (or an earlier event).
  void SkipPolling(Time stable_until);

  Time now_ = 0;
  Time due_ = 0;
  int last_in_port_ = -1;
  Time last_in_stable_ = kNever;
  Processor processor_;
  // Set from the machine's class.
  Time port_cost_ = 0;
  Time vga_port_cost_ = 0;
  Time video_cost_ = 0;
  // Zeroed by calloc: a block this large comes from the kernel as zero pages, which are
  // only made real where the program goes.
  struct FreeRam {
    void operator()(RamByte* p) const { std::free(p); }
  };
  std::unique_ptr<RamByte[], FreeRam> ram_;
  std::unique_ptr<Vga> vga_;
  // Also from calloc: only the pages that hold mapped ports are ever made real.
  struct FreePorts {
    void operator()(PortDevice** p) const { std::free(p); }
  };
  std::unique_ptr<PortDevice*[], FreePorts> ports_;
  static inline MachineBus* current_ = nullptr;
};

[[gnu::always_inline]] inline void MachineBus::Out(uint16_t port, uint8_t value) {
  PortDevice* device = ports_[port];
  const bool vga = device == vga_.get();
  Access(vga ? vga_port_cost_ : port_cost_);
  EndPoll();
  if (probes.trace_ports) [[unlikely]]
    probes.port_trace.push_back({now_, port, value, true});
  // The VGA's ports, most of the program's writes, without the virtual call.
  if (vga) {
    vga_->Out(port, value, now_);
    return;
  }
  if (device) device->Out(port, value, now_);
}

[[gnu::always_inline]] inline void MachineBus::OutWord(uint16_t port, uint16_t value) {
  const auto next = static_cast<uint16_t>(port + 1);
  // An index and data pair of the VGA's, most of the program's word writes: the same two
  // accesses without looking the ports up twice.
  if (ports_[port] == vga_.get() && ports_[next] == vga_.get() && !probes.trace_ports) [[likely]] {
    Access(vga_port_cost_);
    vga_->Out(port, static_cast<uint8_t>(value), now_);
    Access(vga_port_cost_);
    vga_->Out(next, static_cast<uint8_t>(value >> 8), now_);
    EndPoll();
    return;
  }
  Out(port, static_cast<uint8_t>(value));
  Out(next, static_cast<uint8_t>(value >> 8));
}

[[gnu::always_inline]] inline uint8_t MachineBus::ReadByte(uint32_t linear) {
  linear &= kMemorySize - 1;
  if (probes.on_read) [[unlikely]]
    probes.on_read(linear);
  // Most reads are the mixer's and the DMA's, from RAM; the copies read video memory in runs.
  if (linear - kVideoWindow < kVideoWindowSize) [[unlikely]] {
    Access(video_cost_);
    EndPoll();
    return vga_->Read(static_cast<uint16_t>(linear - kVideoWindow));
  }
  return static_cast<uint8_t>(ram_[linear]);
}

[[gnu::always_inline]] inline void MachineBus::WriteByte(uint32_t linear, uint8_t value) {
  linear &= kMemorySize - 1;
  // Direct callers (the mixer, word stores) mostly write RAM; pokeb goes through WriteAt.
  if (linear - kVideoWindow < kVideoWindowSize) [[unlikely]] {
    Access(video_cost_);
    EndPoll();
    vga_->Write(static_cast<uint16_t>(linear - kVideoWindow), value);
    return;
  }
  // ROM above the video memory cannot be written.
  if (linear >= kRomStart) return;
  ram_[linear] = static_cast<RamByte>(value);
}

[[gnu::always_inline]] inline void MachineBus::WriteAt(uint16_t seg, uint16_t off, uint8_t value) {
  // Linear(seg, off) - A0000h within the 20-bit wrap: below 64 KB exactly in the window.
  const uint32_t window = ((uint32_t{seg} << 4) + off - kVideoWindow) & (kMemorySize - 1);
  if (window < kVideoWindowSize) [[likely]] {
    Access(video_cost_);
    EndPoll();
    vga_->Write(static_cast<uint16_t>(window), value);
    return;
  }
  WriteByte((window + kVideoWindow) & (kMemorySize - 1), value);
}

[[gnu::always_inline]] inline void MachineBus::MoveString(uint16_t ds, uint16_t si, uint16_t es,
                                                          uint16_t di, uint32_t count) {
  // The program's copies: video memory to video memory, within a segment, before the next
  // due moment. Nothing can come between their accesses, and the clock moves once.
  const uint32_t source = Linear(ds, si) - kVideoWindow;
  const uint32_t dest = Linear(es, di) - kVideoWindow;
  const Time cost = Time{count} * 2 * video_cost_;
  if (source < kVideoWindowSize && dest < kVideoWindowSize && count > 0 &&
      count <= kVideoWindowSize - std::max(source, dest) && count <= 0x10000u - std::max(si, di) &&
      !probes.on_read && EndsBeforeDue(cost)) [[likely]] {
    vga_->MoveLatched(static_cast<uint16_t>(source), static_cast<uint16_t>(dest), count);
    TakeBatch(cost);
    return;
  }
  MoveStringInPieces(ds, si, es, di, count);
}

// A run of byte stores through one segment register, as straight-line code of
// mov es:[di+k], al makes them; count is the number of pokeb calls that follow. When all
// their accesses end before the next due moment and the VGA takes fast writes, no event or
// interrupt can come between them and nothing reads the planes: they go straight in and
// the clock moves once, at Flush, which ends the run (pc/flush_check.h). Otherwise each
// store is an ordinary pokeb.
class StoreRun {
 public:
  StoreRun(uint16_t seg, uint32_t count) : bus_(MachineBus::CurrentBus()), seg_(seg), left_(count) {
    if (bus_.EndsBeforeDue(Time{count} * bus_.video_cost_)) run_ = bus_.vga_->BeginWriteRun();
  }
  ~StoreRun() { check_.AtEnd(stores_ != 0); }
  StoreRun(const StoreRun&) = delete;
  StoreRun& operator=(const StoreRun&) = delete;

  [[gnu::always_inline]] void pokeb(uint16_t off, uint8_t value) {
    if (run_.planes && left_ > 0) [[likely]] {
      --left_;
      const uint32_t window = ((uint32_t{seg_} << 4) + off - kVideoWindow) & (kMemorySize - 1);
      if (window < kVideoWindowSize) [[likely]] {
        run_.Store(static_cast<uint16_t>(window), value);
        ++stores_;
      } else {
        bus_.WriteByte((window + kVideoWindow) & (kMemorySize - 1), value);  // RAM: no cost
      }
      return;
    }
    // More stores than announced: the ordinary way from here on.
    Flush();
    run_.planes = nullptr;
    bus_.WriteAt(seg_, off, value);
  }

  void Flush() {
    if (stores_ == 0) return;
    bus_.TakeBatch(Time{stores_} * bus_.video_cost_);
    stores_ = 0;
  }

 private:
  MachineBus& bus_;
  uint16_t seg_;
  uint32_t left_;
  uint32_t stores_ = 0;
  Vga::WriteRun run_;
  [[no_unique_address]] FlushCheck check_;
};

// A run of rep movsb copies from video memory to video memory, as a loop of row copies makes
// them; bytes is the total count of the copies that follow. While their accesses end before
// the next due moment and no probe watches the reads, nothing can come between them: each
// copy that MoveString would take in one go goes at once and the clock moves once, at Flush,
// which ends the run (pc/flush_check.h). The copy that reaches the moment goes the ordinary
// way (its bytes in pieces around the moment), and the copies after it start a new run;
// every copy past the total goes the ordinary way.
class MoveRun {
 public:
  explicit MoveRun(uint32_t bytes) : bus_(MachineBus::CurrentBus()), left_(bytes) { Start(); }
  ~MoveRun() { check_.AtEnd(moved_ != 0); }
  MoveRun(const MoveRun&) = delete;
  MoveRun& operator=(const MoveRun&) = delete;

  [[gnu::always_inline]] void RepMovsb(uint16_t ds, uint16_t si, uint16_t es, uint16_t di,
                                       uint32_t count) {
    if (count == 0) return;  // no access at all
    const uint32_t source = Linear(ds, si) - kVideoWindow;
    const uint32_t dest = Linear(es, di) - kVideoWindow;
    if (count <= room_ && count <= left_ && source < kVideoWindowSize && dest < kVideoWindowSize &&
        count <= kVideoWindowSize - std::max(source, dest) && count <= 0x10000u - std::max(si, di))
        [[likely]] {
      if (words_.planes && (dest <= source || dest >= source + count)) [[likely]] {
        // Vga::MoveLatched's move of whole words, its state already checked for the run.
        *words_.latches = words_.planes[source + count - 1];
        std::memmove(words_.planes + dest, words_.planes + source, count * sizeof(uint32_t));
      } else {
        bus_.vga_->MoveLatched(static_cast<uint16_t>(source), static_cast<uint16_t>(dest), count);
      }
      left_ -= count;
      room_ -= count;
      moved_ += count;
      return;
    }
    Flush();
    bus_.MoveString(ds, si, es, di, count);
    left_ -= std::min(left_, count);
    // An interrupt handler may have run inside that copy and set the VGA's registers.
    Start();
  }

  // rows such copies, of count bytes each, row r from si + r * source_step to
  // di + r * dest_step (each offset wrapping within its segment as RepMovsb's would), in
  // order: the same as that many RepMovsb calls, the rows at once where nothing lies
  // between them and no row's two stretches overlap.
  void RepMovsbRows(uint16_t ds, uint16_t si, uint16_t es, uint16_t di, uint32_t count,
                    uint32_t rows, int32_t source_step, int32_t dest_step) {
    if (count == 0 || rows == 0) return;
    const uint64_t bytes = uint64_t{count} * rows;
    const int64_t last = rows - 1;
    const int64_t source = int64_t{Linear(ds, si)} - kVideoWindow;
    const int64_t dest = int64_t{Linear(es, di)} - kVideoWindow;
    const int64_t last_source = source + last * source_step;
    const int64_t last_dest = dest + last * dest_step;
    // Every row inside the window and its segment: true of the first and the last.
    auto inside = [count](int64_t window, int64_t offset, int64_t step, int64_t rows_after) {
      const int64_t lowest = std::min(window, window + rows_after * step);
      const int64_t highest = std::max(window, window + rows_after * step);
      const int64_t low_offset = std::min(offset, offset + rows_after * step);
      const int64_t high_offset = std::max(offset, offset + rows_after * step);
      return lowest >= 0 && highest + count <= kVideoWindowSize && low_offset >= 0 &&
             high_offset + count <= 0x10000;
    };
    // Apart in the first row and the last, on the same side: in every row between.
    const int64_t first_gap = dest - source, last_gap = last_dest - last_source;
    const bool apart = (first_gap >= count && last_gap >= count) ||
                       (first_gap <= -int64_t{count} && last_gap <= -int64_t{count});
    if (words_.planes && bytes <= room_ && bytes <= left_ && apart &&
        inside(source, si, source_step, last) && inside(dest, di, dest_step, last)) [[likely]] {
      CopyWordRows(words_.planes, static_cast<uint32_t>(source), static_cast<uint32_t>(dest), count,
                   rows, source_step, dest_step);
      *words_.latches = words_.planes[last_source + count - 1];
      left_ -= static_cast<uint32_t>(bytes);
      room_ -= static_cast<uint32_t>(bytes);
      moved_ += static_cast<uint32_t>(bytes);
      return;
    }
    for (uint32_t r = 0; r < rows; ++r) {
      RepMovsb(ds, static_cast<uint16_t>(si + static_cast<int32_t>(r) * source_step), es,
               static_cast<uint16_t>(di + static_cast<int32_t>(r) * dest_step), count);
    }
  }

  void Flush() {
    if (moved_ == 0) return;
    bus_.TakeBatch(Time{moved_} * 2 * bus_.video_cost_);
    moved_ = 0;
  }

 private:
  // From the clock as it is now: how many bytes may go at once, and the VGA's state for them.
  void Start() {
    room_ = bus_.probes.on_read ? 0 : bus_.Room(2 * bus_.video_cost_);
    if (room_ > 0) words_ = bus_.vga_->BeginMoveRun();
  }

  MachineBus& bus_;
  uint32_t left_;
  uint32_t room_ = 0;
  uint32_t moved_ = 0;
  Vga::MoveRun words_;
  [[no_unique_address]] FlushCheck check_;
};

// A picture that the program draws plane by plane through one segment register: for each
// plane an outpw(3C4h, mask << 8 | 2) selecting it alone, then its byte stores; here as
// whole rows of plane words (Vga::PlaneRow), row r at base + r * stride from seg. When all
// those accesses end before the next due moment, no port is traced, the VGA takes fast
// writes and every row lies inside the video window without an offset wrap, nothing can
// come between them: the stores go in as whole plane words, the Map Mask is left as the
// last plane's write leaves it and the clock moves once. Otherwise false, and nothing done.
inline bool DrawPlaneRows(uint16_t seg, uint16_t base, uint16_t stride, const Vga::PlaneRow* rows,
                          uint32_t count, uint32_t planes, uint32_t stores, uint8_t last_map_mask) {
  return MachineBus::CurrentBus().DrawPlaneRows(seg, base, stride, rows, count, planes, stores,
                                                last_map_mask);
}

// Pictures drawn one after another as DrawPlaneRows draws each, all through seg with rows
// at stride, each after its work (pc::Charge(picture.work)): as many as end before the next
// due moment, with every row inside the video window, go at once, in order, the clock moving
// once for all their work and accesses. Returns how many went; the next one, if any, is the
// caller's to charge and draw the ordinary way (it reaches the moment or leaves the window).
// None when a port is traced or the VGA does not take fast writes.
inline uint32_t DrawPlanePictures(uint16_t seg, uint16_t stride, const PlanePicture* pictures,
                                  uint32_t count) {
  return MachineBus::CurrentBus().DrawPlanePictures(seg, stride, pictures, count);
}

// A pixel read as the program makes one: outpw(3CEh, plane << 8 | 4), selecting the plane
// for reads, then a read of seg:off. When those accesses end before the next due moment, no
// probe watches, the offset falls inside the video window and the VGA takes fast reads,
// nothing can come between them: the value in *value, the clock moved once. Otherwise
// false, and nothing done.
inline bool ReadPlanePixel(uint16_t seg, uint16_t off, uint8_t plane, uint8_t* value) {
  return MachineBus::CurrentBus().ReadPlanePixel(seg, off, plane, value);
}

// Single pixels as the program puts them: for each an outpw(3C4h, mask << 8 | 2) selecting
// its plane alone, then one byte store at seg:offset (a PlaneWord with that plane's byte in
// planes and colour). When all those accesses end before the next due moment, no port is
// traced, the VGA takes fast writes and every offset up to the highest falls inside the
// video window, nothing can come between them: the stores go in at once, in order, the Map
// Mask is left on the last pixel's plane and the clock moves once. Otherwise false, and
// nothing done.
inline bool PutPlanePixels(uint16_t seg, const Vga::PlaneWord* pixels, uint32_t count,
                           uint16_t highest) {
  return MachineBus::CurrentBus().PutPlanePixels(seg, pixels, count, highest);
}

// The same pixels gathered into plane words (no two of them on one plane of one byte), the
// words at base + offset, pixels of them in all and the last one's plane in last_map_mask;
// every word at most highest past base, which the caller keeps inside 64 KB. As for
// PutPlanePixels: at once, or false and nothing done.
inline bool PutPlaneWords(uint16_t seg, uint16_t base, const Vga::PlaneWord* words, uint32_t count,
                          uint32_t pixels, uint8_t last_map_mask, uint16_t highest) {
  return MachineBus::CurrentBus().PutPlaneWords(seg, base, words, count, pixels, last_map_mask,
                                                highest);
}

// One latched copy through its own Map Mask, as the program makes it with the sequencer
// index on the Map Mask: outp(3C5h, mask), a read of A000:source that loads the latches and
// a write of A000:dest that stores them (or their mix with the value, by the Bit Mask). When
// the three accesses end before the next due moment, no probe watches and the VGA takes
// the fast paths, nothing can come between them: they go at once and the clock moves once.
// Otherwise false, and nothing done.
[[gnu::always_inline]] inline bool LatchThroughMask(uint8_t mask, uint16_t source, uint16_t dest) {
  return MachineBus::CurrentBus().LatchThroughMask(mask, source, dest);
}
// A run of such copies in order: all at once when all their accesses end before the next
// due moment (and the rest as for one). Otherwise false, and nothing done.
inline bool LatchThroughMasks(const Vga::MaskedCopy* copies, uint32_t count) {
  return MachineBus::CurrentBus().LatchThroughMasks(copies, count);
}

// How many such copies end before the next due moment: a longer run goes as runs of at most
// that many, each followed by the copy that reaches the moment the single way.
inline uint32_t LatchThroughMaskRoom() {
  return MachineBus::CurrentBus().LatchThroughMaskRoom();
}

// The same copies given as one run (Vga::CopyMaskedRun), copies of them in all: at once when
// all their accesses end before the next due moment, no probe watches, the VGA takes the
// fast paths, the Bit Mask is 0 and the two areas lie apart. Otherwise false, and nothing
// done.
inline bool LatchThroughMaskRun(uint16_t source, uint16_t dest, const uint32_t* masks,
                                uint32_t span, uint32_t last, uint8_t last_mask, uint32_t copies) {
  return MachineBus::CurrentBus().LatchThroughMaskRun(source, dest, masks, span, last, last_mask,
                                                      copies);
}

}  // namespace pc
