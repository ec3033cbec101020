/*
 * Turns the running machine into plain data that can be drawn later, and keeps the short timing
 * history that a single reading cannot give. OnRetrace runs once per vertical retrace and compares
 * the processor's running totals with those of the retrace before, giving one graph entry and one
 * raster bar. Take reads video, sound, interrupt and player state at the moment of the call and
 * adds copies of that history. The recorder needs two retraces before it has a period to report;
 * until then history and raster are empty.
 */
#include "host/xray/capture.h"

#include <algorithm>

#include "driver/inspect.h"
#include "gfx/modex.h"
#include "host/xray/layout.h"
#include "pc/inspect.h"
#include "pc/machine.h"
#include "player/inspect.h"

namespace host::xray {

namespace {

constexpr int kWindowBytes = 65536;

// Offsets are in bytes and lengths in rows. The picture area runs from its offset to the end of
// the 64 KB window, and the division drops a last row that is not whole.
std::vector<MemoryRegion> Regions() {
  using namespace gfx;
  return {
      {"PAGE 0", kPage0Offset, kPageRows},
      {"MIRROR BAND", kReflectionBandOffset, kReflectionBandRows},
      {"PAGE 1", kPage1Offset, kPageRows},
      {"BACKGROUND", kBackgroundOffset, kPageRows},
      {"PICTURE AREA", kPictureAreaOffset, (kWindowBytes - kPictureAreaOffset) / BytesPerLine},
  };
}

}  // namespace

namespace {

// For each scan line of the frame, the group the program was in as the beam began it, over
// the retrace period that ends now: from the retrace's line round to the line before it.
std::vector<uint8_t> RasterBar(const pc::Processor& cpu, const pc::Vga& vga, pc::Time now,
                               uint64_t first_move, int group) {
  // Walks the scan lines and the processor's log of moves between groups side by side, both in
  // time order, so each move is looked at once. `group` enters as the one running at the last
  // retrace and holds until the first move is reached.
  const int lines = vga.LinesPerFrame();
  const pc::Time period = vga.FramePeriod();
  // No usable timing gives an empty bar, and keeps zero out of the divisions below.
  if (lines <= 1 || period <= 0 || vga.DotClockHz() <= 0) return {};
  const int retrace_line = pc::ReadVgaRegisters(vga).retrace_start_line % lines;
  const pc::Time start = now - period;
  // The moves the log still holds, of those since the last retrace.
  uint64_t move = std::max(first_move, cpu.move_count() > pc::Processor::kMoveLog
                                           ? cpu.move_count() - pc::Processor::kMoveLog
                                           : 0);
  std::vector<uint8_t> raster(static_cast<size_t>(lines));
  for (int k = 0; k < lines; ++k) {
    const pc::Time at = start + period * k / lines;
    while (move < cpu.move_count() && cpu.move(move).at <= at) group = cpu.move(move++).group;
    raster[static_cast<size_t>((retrace_line + k) % lines)] = static_cast<uint8_t>(group);
  }
  return raster;
}

// The channel's last kScopeSamples output samples, as the mixer read and scaled them: from
// its position back by its step, round its loop once it has reached it.
std::array<int8_t, kScopeSamples> Scope(const player::ChannelView& ch,
                                        std::span<const uint8_t> ram) {
  // Starts as silence, so samples that cannot be read stay 0.
  std::array<int8_t, kScopeSamples> out{};
  if (!ch.playing || ch.step == 0) return out;
  // A voice still short of its loop start has not looped yet, so it is traced back to the sample's
  // start instead. Requiring the end to lie after the start also keeps `loop` above zero, without
  // which the wrap below would not end.
  const bool looping =
      ch.loop_start != 0 && ch.loop_end > ch.loop_start && ch.position >= ch.loop_start;
  const int64_t loop = (int64_t{ch.loop_end} - ch.loop_start) << 8;
  // Positions carry 8 fraction bits, so a step of 384 moves 1.5 bytes per output sample. Being
  // signed 64-bit, `at` can fall below zero without wrapping.
  int64_t at = int64_t{ch.position} << 8;
  for (int i = kScopeSamples - 1; i >= 0; --i, at -= ch.step) {
    // In a loop from 1000 to 1200, a position of 990 becomes 1190.
    if (looping) {
      while (at < int64_t{ch.loop_start} << 8) at += loop;
    } else if (at < int64_t{ch.start} << 8) {
      // Before the sample's first byte there is nothing older to show.
      break;
    }
    const uint32_t linear = pc::Linear(ch.segment, static_cast<uint16_t>(at >> 8));
    if (linear >= ram.size()) break;
    const auto sample = static_cast<int8_t>(ram[linear]);
    // Sample 100 at volume 64 gives 6400 >> 8 = 25.
    out[static_cast<size_t>(i)] = static_cast<int8_t>((sample * ch.volume) >> 8);
  }
  return out;
}

}  // namespace

void Recorder::OnRetrace(pc::Machine& machine) {
  const pc::Time now = machine.Now();
  const pc::Processor& cpu = machine.processor();
  // Has to run before the two lines below, which overwrite the move count and group of the last
  // retrace that it starts from.
  if (started_) raster_ = RasterBar(cpu, machine.vga(), now, last_move_, last_group_);
  last_move_ = cpu.move_count();
  last_group_ = cpu.group();
  std::array<pc::Time, pc::Processor::kGroups> spent;
  for (int g = 0; g < pc::Processor::kGroups; ++g) spent[g] = cpu.spent(g, now);
  // The first call has nothing to subtract from and only stores the baseline. After that, each
  // group's share is its total now less its total at the last retrace.
  if (started_) {
    FrameTime f;
    f.period = now - last_;
    for (int g = 0; g < pc::Processor::kGroups; ++g) f.spent[g] = spent[g] - last_spent_[g];
    history_.push_back(f);
    while (history_.size() > static_cast<size_t>(kGraphFrames)) history_.pop_front();
  }
  started_ = true;
  last_ = now;
  last_spent_ = spent;
}

Snapshot Recorder::Take(pc::Machine& machine) const {
  const pc::MachineView m = pc::Inspect(machine);
  Snapshot s;
  s.now = m.now;
  const pc::Vga& vga = *m.vga;
  pc::ScanOrderPixels(vga, std::span<uint8_t, 4 * 65536>(s.video.data(), s.video.size()));
  for (int i = 0; i < 256; ++i) s.palette[i] = vga.DacColour(static_cast<uint8_t>(i));
  s.graphics = vga.GraphicsMode();
  s.start_address = vga.LatchedStartAddress();
  s.line_compare = vga.LineCompare();
  // In CRTC register 09h bit 7 doubles each line and the low five bits hold the repeat count less
  // one: 0x41 gives 2, 0x81 gives 4.
  s.scan_doubling = (vga.CrtcReg(0x09) & 0x80 ? 2 : 1) * ((vga.CrtcReg(0x09) & 0x1F) + 1);
  s.dot_clock_hz = vga.DotClockHz();
  s.dots_per_line = vga.DotsPerLine();
  s.lines_per_frame = vga.LinesPerFrame();
  s.frame_period = vga.FramePeriod();
  s.registers = pc::ReadVgaRegisters(vga);
  s.regions = Regions();

  const driver::ShowFigures show = driver::InspectShow();
  // The page is a segment address; one below video memory leaves the snapshot's default offset.
  if (show.draw_page >= gfx::kVideoSegment) s.draw_offset = gfx::SegmentToOffset(show.draw_page);
  for (const driver::NamedPaletteRange& r : driver::kPaletteRanges) {
    s.palette_labels.push_back({r.range.first, r.range.last, std::string(r.name), r.rotates});
  }

  // On a machine without a card the pointer is null, and the card and DMA fields keep their
  // defaults.
  if (const pc::SoundBlaster* card = m.card) {
    s.card = true;
    s.port = card->settings().base;
    s.irq = card->settings().irq;
    s.dma_channel = card->settings().dma;
    s.type = card->settings().type;
    s.dsp_major = card->version_major();
    s.dsp_minor = card->version_minor();
    s.rate = card->bytes_per_second();
    s.stereo = card->stereo();
    s.speaker = card->speaker_on();
    s.transfer = card->transfer_active();
    s.paused = card->paused();
    s.irq_pending = card->irq_pending();
    s.transfer_length = static_cast<int>(card->last_transfer_length());
    s.bytes_played = card->bytes_played();
    const pc::Dma::Channel& ch = m.dma->channel(s.dma_channel);
    s.dma_base = ch.base_address;
    s.dma_count = ch.base_count;
    s.dma_address = ch.address;
    s.dma_remaining = ch.count;
    s.dma_masked = ch.masked;
  }
  const player::MixView mix = player::InspectMix();
  if (mix.buffer != 0 && mix.half_length > 0) {
    s.have_buffer = true;
    const uint32_t base = pc::Linear(mix.buffer, 0);
    s.half_length = mix.half_length;
    s.second_half = mix.second_half;
    // Measured from the second half's start, so it covers both halves even if they do not touch.
    const uint32_t bytes = static_cast<uint32_t>(s.second_half + s.half_length);
    // A buffer reaching past the end of RAM is not copied, though have_buffer stays set; whoever
    // draws it has to check its size.
    if (base + bytes <= m.ram.size())
      s.buffer.assign(m.ram.begin() + base, m.ram.begin() + base + bytes);
    s.mix_position = mix.position;
    // With the second half at 512, position 600 gives 2 and position 100 gives 1. While nothing is
    // being mixed the default stays.
    if (mix.mixing) s.mixing_half = mix.position >= s.second_half ? 2 : 1;
  }
  s.pic_mask = m.pic->mask();
  s.pic_requests = m.pic->requests();
  s.pic_in_service = m.pic->in_service();
  for (int line = 0; line < 8; ++line) s.irq_counts[line] = m.pic->raised(line);

  s.song = player::InspectSong();
  s.channels = player::InspectChannels();
  // Needs the channels read just above.
  for (int c = 0; c < player::kChannels; ++c) s.scopes[c] = Scope(s.channels[c], m.ram);
  s.mix_chunk = mix.chunk;

  s.machine = std::string(m.machine_class->name);
  s.frames = show.frames;
  s.ticks = show.ticks;
  s.frames_per_second = show.frames_per_second;
  for (int g = 0; g < driver::kTimeGroups; ++g)
    s.group_names.emplace_back(driver::TimeGroupName(g));
  // Copied, so the snapshot can be painted on another thread while the recorder goes on changing
  // its own.
  s.history.assign(history_.begin(), history_.end());
  s.raster = raster_;
  return s;
}

}  // namespace host::xray
