#include "host/xray/capture.h"

#include "driver/inspect.h"
#include "gfx/modex.h"
#include "host/xray/render.h"
#include "pc/inspect.h"
#include "pc/machine.h"
#include "player/inspect.h"

namespace host::xray {

namespace {

constexpr int kWindowBytes = 65536;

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

void Recorder::OnRetrace(pc::Machine& machine) {
  const pc::Time now = machine.Now();
  const pc::Processor& cpu = machine.processor();
  std::array<pc::Time, pc::Processor::kGroups> spent;
  for (int g = 0; g < pc::Processor::kGroups; ++g) spent[g] = cpu.spent(g, now);
  if (started_) {
    FrameTime f;
    f.period = now - last_;
    for (int g = 0; g < pc::Processor::kGroups; ++g) f.spent[g] = spent[g] - last_spent_[g];
    history_.push_back(f);
    while (history_.size() > static_cast<size_t>(Layout::kGraphFrames)) history_.pop_front();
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
  s.scan_doubling = (vga.CrtcReg(0x09) & 0x80 ? 2 : 1) * ((vga.CrtcReg(0x09) & 0x1F) + 1);
  s.dot_clock_hz = vga.DotClockHz();
  s.dots_per_line = vga.DotsPerLine();
  s.lines_per_frame = vga.LinesPerFrame();
  s.frame_period = vga.FramePeriod();
  s.regions = Regions();

  const driver::ShowFigures show = driver::InspectShow();
  if (show.draw_page >= gfx::kVideoSegment) s.draw_offset = gfx::SegmentToOffset(show.draw_page);
  for (const driver::NamedPaletteRange& r : driver::kPaletteRanges) {
    s.palette_labels.push_back({r.range.first, r.range.last, std::string(r.name), r.rotates});
  }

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
    const uint32_t bytes = static_cast<uint32_t>(s.second_half + s.half_length);
    if (base + bytes <= m.ram.size())
      s.buffer.assign(m.ram.begin() + base, m.ram.begin() + base + bytes);
    s.mix_position = mix.position;
    if (mix.mixing) s.mixing_half = mix.position >= s.second_half ? 2 : 1;
  }
  s.pic_mask = m.pic->mask();
  s.pic_requests = m.pic->requests();
  s.pic_in_service = m.pic->in_service();
  for (int line = 0; line < 8; ++line) s.irq_counts[line] = m.pic->raised(line);

  s.song = player::InspectSong();
  s.channels = player::InspectChannels();
  s.mix_chunk = mix.chunk;

  s.machine = std::string(m.machine_class->name);
  s.frames = show.frames;
  s.ticks = show.ticks;
  s.frames_per_second = show.frames_per_second;
  for (int g = 0; g < driver::kTimeGroups; ++g)
    s.group_names.emplace_back(driver::TimeGroupName(g));
  s.history.assign(history_.begin(), history_.end());
  return s;
}

}  // namespace host::xray
