// The VGA adapter: sequencer, graphics controller, CRT controller, attribute controller,
// DAC and four 64 KB planes with their latches; the display timing from the programmed
// registers and the scan-out of the shown picture at each vertical retrace.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "pc/device_event.h"
#include "pc/frame.h"
#include "pc/port_device.h"
#include "pc/port_names.h"
#include "pc/scanout_kernel.h"

namespace pc {

class Machine;

class Vga final : public PortDevice {
 public:
  explicit Vga(Machine& machine);
  ~Vga() override;
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // A processor read of the A000h window at this offset: loads the four latches.
  uint8_t Read(uint16_t offset);
  void Write(uint16_t offset, uint8_t value);
  // count processor reads each followed by a write, at source + i and dest + i (the offsets
  // wrap at 64 KB), in ascending order: a latched copy as rep movsb makes it.
  void MoveLatched(uint16_t source, uint16_t dest, uint32_t count);
  // The fast write's state for a run of processor writes that nothing comes between (no
  // register write, no read): planes is null when the registers want the full write path.
  struct WriteRun {
    uint32_t* planes = nullptr;
    uint32_t keep = 0, from_data = 0, from_latch = 0;
    void Store(uint16_t offset, uint8_t value) const;
  };
  WriteRun BeginWriteRun() {
    if (!fast_write_) return {};
    return {vram_.data(), keep_mask32_, from_data32_, latch_ & from_latch32_};
  }
  // The same for a run of latched copies (MoveLatched) that nothing comes between: planes is
  // null unless every plane takes the latches as they were read (the fast read and write
  // paths, the Map Mask on all planes, the Bit Mask 0), so that a copy is a move of words.
  struct MoveRun {
    uint32_t* planes = nullptr;
    uint32_t* latches = nullptr;
  };
  MoveRun BeginMoveRun() {
    if (!fast_read_ || !fast_write_ || map_mask32_ != 0xFFFFFFFFu || bit_mask32_ != 0) return {};
    return {vram_.data(), &latch_};
  }
  // A picture drawn plane by plane, each plane's byte stores made with the Map Mask on that
  // plane alone, as whole words: the bytes of `planes` take those of `colour` (through the
  // Bit Mask and the latches, as the stores would), the others stay. Fast write path only.
  struct PlaneWord {
    uint16_t offset;  // from the picture's base
    uint32_t planes;  // FFh in each plane byte a store reaches
    uint32_t colour;  // the stored bytes, within planes
  };
  bool TakesPlaneWords() const { return fast_write_; }
  // A pixel read as the program makes one: the Read Map Select (graphics register 4) set to
  // the plane through the index and data ports, then a read at offset. Fast read path only.
  bool TakesPlaneReads() const { return fast_read_; }
  uint8_t ReadPlaneAt(uint16_t offset, uint8_t plane) {
    gc_index_ = 0x04;
    gc_[4] = plane & 0x03;
    read_shift_ = 8 * gc_[4];
    latch_ = vram_[offset];
    return static_cast<uint8_t>(latch_ >> read_shift_);
  }
  // A write to 3C5h selects the Map Mask alone, and reads and writes take the fast paths.
  bool TakesMaskedLatchCopies() const {
    return fast_read_ && fast_write_ && seq_index_ == ports::kSeqMapMask;
  }
  // Latched copies each through its own Map Mask, in order, while TakesMaskedLatchCopies:
  // the planes, latches and registers as a write of each mask to 3C5h, a read of its source
  // and a write of its destination leave them.
  struct MaskedCopy {
    uint8_t mask;
    uint16_t source, dest;
  };
  void CopyThroughMasks(const MaskedCopy* copies, uint32_t count);
  // The same copies as one run: position k < span copies source + k to dest + k through
  // masks[k] (the planes of its Map Mask; 0 where no copy is, or one that copies nothing),
  // the last copy at position last through last_mask. Only with the Bit Mask 0 and the two
  // areas apart inside the planes (no wrap): otherwise false, and nothing done.
  bool CopyMaskedRun(uint16_t source, uint16_t dest, const uint32_t* masks, uint32_t span,
                     uint32_t last, uint8_t last_mask);
  // The same picture as rows of kPlaneRowWords words, row r at base + r * stride (planes 0
  // in a word the row leaves alone); the last row must end inside the planes.
  static constexpr uint32_t kPlaneRowWords = 8;
  struct PlaneRow {
    uint32_t planes[kPlaneRowWords];
    uint32_t colours[kPlaneRowWords];
  };
  void StorePlaneRows(uint16_t base, uint16_t stride, const PlaneRow* rows, uint32_t count);
  // Bytes written to the DAC's data port one after another.
  void WriteDacBytes(const uint8_t* bytes, uint32_t count);
  void StorePlaneWords(uint16_t base, const PlaneWord* words, uint32_t count) {
    const uint32_t from_latch = latch_ & ~bit_mask32_;
    for (uint32_t i = 0; i < count; ++i) {
      const PlaneWord& w = words[i];
      uint32_t& word = vram_[static_cast<uint16_t>(base + w.offset)];
      word = (word & ~w.planes) | (w.colour & bit_mask32_) | (from_latch & w.planes);
    }
  }
  // Sets every register as the BIOS video service does for mode 13h or mode 03h.
  void SetBiosMode(uint8_t mode);

  uint8_t In(uint16_t port, Time now, Time* stable_until) override;
  // Inline for the index ports and the two mask registers that drawing loops write.
  void Out(uint16_t port, uint8_t value, Time now) override;
  // In a text mode, with nothing written since the last retrace, the next retraces change
  // nothing and no event waits for them; a write that may change what they do arms the
  // next one first (Out does for the ports; a batch of writes that must end before it,
  // before it starts).
  void WakeRetrace(Time now) {
    if (retrace_asleep_) ScheduleRetrace(now);
  }

  // The picture as the CRTC would scan it out now (from the latched start address).
  void ComposeFrame(Frame& frame);

  // How the program's page flips met the retraces, for the front ends' figures. A flip is
  // a write of the start address's high byte (register 0Ch), which a program writes last.
  struct DisplayCounts {
    uint64_t retraces = 0;            // vertical retraces while a graphics mode was set
    uint64_t without_new_frame = 0;   // of those, retraces with no flip since the one before
    uint64_t with_several_flips = 0;  // retraces that took more than one flip
  };
  const DisplayCounts& display_counts() const { return counts_; }

  // Inspection for tests and tools; none of these touches the latches or the clock.
  struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
  };
  uint8_t PlaneByte(int plane, uint16_t offset) const {
    return static_cast<uint8_t>(vram_[offset] >> (8 * (plane & 3)));
  }
  void SetPlaneByte(int plane, uint16_t offset, uint8_t value) {
    int shift = 8 * (plane & 3);
    vram_[offset] = (vram_[offset] & ~(0xFFu << shift)) | static_cast<uint32_t>(value) << shift;
  }
  uint32_t Latches() const { return latch_; }
  Rgb DacEntry(uint8_t index) const { return dac_[index]; }
  // The entry as the monitor shows it, 0xRRGGBB (without the pel mask).
  uint32_t DacColour(uint8_t index) const;
  void SetDacEntry(uint8_t index, Rgb rgb);
  uint8_t PelMask() const { return pel_mask_; }
  uint8_t SequencerReg(uint8_t index) const { return seq_[index & 7]; }
  uint8_t GraphicsReg(uint8_t index) const { return gc_[index & 15]; }
  uint8_t CrtcReg(uint8_t index) const { return crtc_[index & 31]; }
  uint8_t AttributeReg(uint8_t index) const { return attr_[index & 31]; }
  uint8_t MiscOutput() const { return misc_; }
  uint16_t StartAddress() const { return static_cast<uint16_t>(crtc_[0x0C] << 8 | crtc_[0x0D]); }
  uint16_t LatchedStartAddress() const { return latched_start_; }
  uint16_t LineCompare() const;
  bool ScreenOn() const;
  bool GraphicsMode() const { return gc_[6] & 1; }
  int DotClockHz() const;
  int DotsPerLine() const { return timing_.line_dots; }
  int LinesPerFrame() const { return timing_.lines; }
  Time FramePeriod() const;
  Time RetraceDuration() const;
  bool RetraceActive(Time now) const;
  // The first moment after now at which a vertical retrace starts (kNever if none).
  Time NextRetraceStart(Time now) const;
  uint64_t frames_composed() const { return frames_composed_; }
  // The DAC entries written through its data port in the last whole retrace period (from
  // one vertical retrace's start to the next): how many, the first index and the last.
  struct DacWrites {
    uint32_t entries = 0;
    uint8_t first = 0, last = 0;
    void Note(uint8_t index) {
      if (entries++ == 0) first = index;
      last = index;
    }
  };
  const DacWrites& dac_writes() const { return dac_writes_last_; }

 private:
  struct Timing {
    int dot_hz = 1;     // after the sequencer's divide by two
    int line_dots = 1;  // horizontal total + 5 character clocks
    int lines = 1;      // vertical total + 2
    int retrace_start = 0;
    int retrace_lines = 0;  // 0: the retrace start line is never reached
    bool operator==(const Timing&) const = default;
  };

  void OutSlow(uint16_t port, uint8_t value, Time now);
  void MoveLatchedSlow(uint16_t source, uint16_t dest, uint32_t count);
  uint8_t ReadSlow(uint16_t offset);
  void WriteSlow(uint16_t offset, uint8_t value);
  void UpdateMemoryPath();

  void WriteSequencer(uint8_t index, uint8_t value, Time now);
  void WriteGraphics(uint8_t index, uint8_t value);
  void WriteCrtc(uint8_t index, uint8_t value, Time now);
  void WriteAttribute(uint8_t value);
  void WriteDacData(uint8_t value);
  uint8_t ReadDacData();
  uint8_t ReadInputStatus1(Time now, Time* stable_until);

  Timing ComputeTiming() const;
  int64_t FrameDots() const;
  int64_t DotsAt(Time t) const;
  Time TimeOfDot(int64_t dot) const;
  int64_t NextRetraceStartDot(Time now) const;
  Time NextRetraceChange(Time now) const;
  void Retime(Time now);
  void ScheduleRetrace(Time now);
  void OnRetraceStart();

  void RefreshRgb();
  bool ShowsPicture() const;

  Machine& machine_;

  // One word per byte offset, one byte per plane: a read fills all four latches at once.
  std::array<uint32_t, 65536> vram_{};
  uint32_t latch_ = 0;

  // The memory path as the registers set it, folded for the fast cases.
  bool fast_write_ = false;  // write mode 0, no rotate, set/reset or logic, no chaining
  bool fast_read_ = false;   // read mode 0, no chaining
  int read_shift_ = 0;
  uint32_t map_mask32_ = 0;
  uint32_t bit_mask32_ = 0;
  // The fast write folded: word = (word & keep) | (data & from_data) | (latch & from_latch).
  uint32_t keep_mask32_ = 0xFFFFFFFFu;
  uint32_t from_data32_ = 0;
  uint32_t from_latch32_ = 0;
  void FoldWriteMasks() {
    keep_mask32_ = ~map_mask32_;
    from_data32_ = bit_mask32_ & map_mask32_;
    from_latch32_ = ~bit_mask32_ & map_mask32_;
  }

  std::array<uint8_t, 8> seq_{};
  std::array<uint8_t, 16> gc_{};
  std::array<uint8_t, 32> crtc_{};
  std::array<uint8_t, 32> attr_{};
  uint8_t seq_index_ = 0, gc_index_ = 0, crtc_index_ = 0, attr_index_ = 0;
  bool attr_data_next_ = false;
  uint8_t misc_ = 0, feature_ = 0;

  std::array<Rgb, 256> dac_{};
  std::array<uint8_t, 3> dac_pending_{};
  uint8_t dac_write_index_ = 0, dac_read_index_ = 0;
  uint8_t dac_write_step_ = 0, dac_read_step_ = 0;
  bool dac_reading_ = false;
  uint8_t pel_mask_ = 0xFF;
  DacWrites dac_writes_, dac_writes_last_;
  std::array<uint32_t, 256> rgb_{};  // DAC entries as 0xRRGGBB
  bool rgb_dirty_ = true;
  uint64_t dac_version_ = 0;  // one more with each change of an entry
  void DacChanged() {
    rgb_dirty_ = true;
    ++dac_version_;
  }

  Timing timing_;
  Time anchor_ = 0;  // when scan line 0 of some frame started
  DeviceEvent retrace_event_;
  int64_t retrace_dot_ = 0;  // dots from the anchor to the retrace the event waits for
  // That retrace's moment, TimeOfDot(retrace_dot_), kept without a division a frame: its
  // nanoseconds from the anchor times the dot clock exceed its dots times 10^9 by
  // retrace_excess_ (0 to the clock's rate), and a frame's dots take frame_ns_ plus
  // frame_rem_ / rate nanoseconds.
  Time retrace_at_ = 0;
  int64_t retrace_excess_ = 0;
  // No retrace armed while they would change nothing (see OnRetraceStart): a write of a
  // register or the DAC arms the next one.
  bool retrace_asleep_ = false;
  Time frame_ns_ = 0;
  int64_t frame_rem_ = 0;
  // The retrace that started last, from its first moment to the next one's (the frame it
  // starts): active until retrace_over_. A status read inside it needs no division; outside
  // it (before the first retrace since the timing was set) the dots are worked out.
  Time retrace_began_ = kNever;
  Time retrace_over_ = 0;
  uint16_t latched_start_ = 0;
  uint64_t frames_composed_ = 0;
  // What each row of the frame shown last was looked up from, so that a retrace looks up
  // again only the pixels whose index or colour changed.
  struct ShownRows {
    std::array<uint8_t, Frame::kWidth * Frame::kHeight> index{};
    std::array<uint16_t, Frame::kHeight> pixels{};  // 0: the row is to be composed whole
    std::array<uint32_t, 256> colours{};
    // The DAC's version and the pel mask the colours were made with.
    uint64_t dac_version = ~uint64_t{0};
    uint8_t pel_mask = 0;
    std::optional<ColourBytes> bytes;  // the colours as the look-up takes them
    bool bytes_wide = false;           // made for the wide look-up (pc/simd.h's level)
  };
  // The frame handed to the host, and its rows: made at the first frame composed (a run
  // that composes none, a seek, needs neither).
  struct Shown {
    Frame frame;
    ShownRows rows;
  };
  std::unique_ptr<Shown> shown_;
  // Where each output row starts, from the CRTC's line counts, the scan doubling, the pitch
  // and the split: worked out again only when those change.
  struct RowStarts {
    std::array<int, 5> key{-1, -1, -1, -1, -1};
    int rows = 0;       // output rows shown
    int split_row = 0;  // the first row after the split, whose starts count from offset 0
    std::array<uint16_t, Frame::kHeight> offset{};  // from the start address, or from 0
  };
  RowStarts row_starts_;
  const RowStarts& RowStartsFor(int shown_lines, int line_compare, int max_scan, bool double_scan,
                                uint16_t pitch);
  void Compose(Frame& frame, ShownRows* shown);
  DisplayCounts counts_;
  uint32_t flips_since_retrace_ = 0;
};

namespace vga_detail {
// Map Mask bits to the bytes of a plane word.
constexpr std::array<uint32_t, 16> kPlaneMask = [] {
  std::array<uint32_t, 16> t{};
  for (int m = 0; m < 16; ++m)
    for (int p = 0; p < 4; ++p)
      if (m & (1 << p)) t[m] |= 0xFFu << (8 * p);
  return t;
}();
// A byte in every plane.
constexpr std::array<uint32_t, 256> kReplicate = [] {
  std::array<uint32_t, 256> t{};
  for (uint32_t b = 0; b < 256; ++b) t[b] = b * 0x01010101u;
  return t;
}();
}  // namespace vga_detail

inline void Vga::CopyThroughMasks(const MaskedCopy* copies, uint32_t count) {
  if (count == 0) return;
  const uint32_t bit_mask = bit_mask32_;
  uint32_t latch = latch_;
  for (uint32_t i = 0; i < count; ++i) {
    const MaskedCopy& c = copies[i];
    const uint32_t planes = vga_detail::kPlaneMask[c.mask & 0x0F];
    latch = vram_[c.source];
    const auto value = static_cast<uint8_t>(latch >> read_shift_);
    const uint32_t data = (vga_detail::kReplicate[value] & bit_mask) | (latch & ~bit_mask);
    uint32_t& word = vram_[c.dest];
    word = (word & ~planes) | (data & planes);
  }
  latch_ = latch;
  seq_[2] = copies[count - 1].mask & 0x0F;
  map_mask32_ = vga_detail::kPlaneMask[seq_[2]];
  FoldWriteMasks();
}

[[gnu::always_inline]] inline uint8_t Vga::Read(uint16_t offset) {
  if (fast_read_) [[likely]] {
    latch_ = vram_[offset];
    return static_cast<uint8_t>(latch_ >> read_shift_);
  }
  return ReadSlow(offset);
}

inline void Vga::Out(uint16_t port, uint8_t value, Time now) {
  switch (port) {
    case ports::kSequencerIndex:
      seq_index_ = value & 0x07;
      return;
    case ports::kSequencerData:
      if (seq_index_ != 0x02) break;
      // The Map Mask alone: the fast-path choice does not depend on it.
      seq_[2] = value & 0x0F;
      map_mask32_ = vga_detail::kPlaneMask[seq_[2]];
      FoldWriteMasks();
      return;
    case ports::kGraphicsIndex:
      gc_index_ = value & 0x0F;
      return;
    case ports::kGraphicsData:
      if (gc_index_ != 0x08) break;
      // The Bit Mask alone, as for the Map Mask.
      gc_[8] = value;
      bit_mask32_ = vga_detail::kReplicate[value];
      FoldWriteMasks();
      return;
    default:
      break;
  }
  OutSlow(port, value, now);
}

inline void Vga::MoveLatched(uint16_t source, uint16_t dest, uint32_t count) {
  if (fast_read_ && fast_write_ && map_mask32_ == 0xFFFFFFFFu && bit_mask32_ == 0 &&
      source + count <= vram_.size() && dest + count <= vram_.size() &&
      (dest <= source || dest >= source + count) && count > 0) {
    // Every plane from the latches: each word is copied as it was read, and without a
    // forward overlap no byte of the run reads a word that the run has written. The last
    // byte read is taken before the copy: reading it back from the copy's wide stores
    // would wait for them.
    latch_ = vram_[source + count - 1];
    std::memmove(&vram_[dest], &vram_[source], count * sizeof(uint32_t));
    return;
  }
  MoveLatchedSlow(source, dest, count);
}

[[gnu::always_inline]] inline void Vga::WriteRun::Store(uint16_t offset, uint8_t value) const {
  uint32_t& word = planes[offset];
  word = (word & keep) | (vga_detail::kReplicate[value] & from_data) | from_latch;
}

[[gnu::always_inline]] inline void Vga::Write(uint16_t offset, uint8_t value) {
  if (fast_write_) [[likely]] {
    uint32_t& word = vram_[offset];
    word = (word & keep_mask32_) | (vga_detail::kReplicate[value] & from_data32_) |
           (latch_ & from_latch32_);
    return;
  }
  WriteSlow(offset, value);
}

}  // namespace pc
