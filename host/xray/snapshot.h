// One moment of the running show as the X-ray view draws it: the devices' state and the
// program's, copied out of the machine so that the picture is made from values alone (and
// tests can make any state by hand).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/xray/timeline.h"
#include "pc/clock.h"
#include "pc/inspect.h"
#include "pc/processor.h"
#include "player/inspect.h"

namespace host::xray {

struct PaletteLabel {
  int first = 0, last = 0;
  std::string name;
  bool rotates = false;
};

struct MemoryRegion {
  std::string name;
  int offset = 0;  // in the 64 KB window
  int rows = 0;    // of 80 bytes
};

// One retrace period's time, by routine group.
struct FrameTime {
  pc::Time period = 0;
  std::array<pc::Time, pc::Processor::kGroups> spent{};
};

// Each channel's scope: its last 20 ms at 8000 samples a second, as the mixer scales them.
inline constexpr int kScopeSamples = 160;
// A channel's loudest sample at its full volume, the top of its meter.
inline constexpr int kFullPeak = 32;

struct Snapshot {
  pc::Time now = 0;
  // Video: every byte of the four planes in scan order (see pc::ScanOrderPixels).
  std::vector<uint8_t> video = std::vector<uint8_t>(4 * 65536);
  std::array<uint32_t, 256> palette{};  // 0xRRGGBB
  bool graphics = false;
  int start_address = 0;  // latched for the picture being shown
  int line_compare = 0;   // in scan lines of the 480-line frame
  int scan_doubling = 1;  // scan lines per pixel row
  int draw_offset = -1;   // the page being drawn, a window offset; -1: none
  std::vector<MemoryRegion> regions;
  std::vector<PaletteLabel> palette_labels;
  int dot_clock_hz = 0, dots_per_line = 0, lines_per_frame = 0;
  pc::Time frame_period = 0;
  pc::VgaRegisters registers;

  // Sound card and its DMA channel.
  bool card = false;
  int port = 0, irq = 0, dma_channel = 0, type = 0;
  int dsp_major = 0, dsp_minor = 0;
  double rate = 0;  // bytes a second
  bool stereo = false, speaker = false, transfer = false, paused = false, irq_pending = false;
  int transfer_length = 0;
  uint64_t bytes_played = 0;
  int dma_base = 0, dma_count = 0, dma_address = 0, dma_remaining = 0;
  bool dma_masked = true;
  // The player's buffer: both halves from the buffer's start; positions as offsets in it.
  std::vector<uint8_t> buffer;
  int half_length = 0;
  int second_half = 0;   // offset of half 2
  int mixing_half = 0;   // 1 or 2: the half being refilled; 0: none
  int mix_position = 0;  // the mixer's next byte
  bool have_buffer = false;
  // The 8259.
  uint8_t pic_mask = 0, pic_requests = 0, pic_in_service = 0;
  std::array<uint32_t, 8> irq_counts{};

  // The player.
  player::SongView song;
  std::array<player::ChannelView, player::kChannels> channels{};
  std::array<std::array<int8_t, kScopeSamples>, player::kChannels> scopes{};  // oldest first
  int mix_chunk = 0;

  // Timing.
  std::string machine;
  uint32_t frames = 0, ticks = 0;
  double frames_per_second = 0;
  std::vector<std::string> group_names;
  std::vector<FrameTime> history;  // oldest first
  // The last retrace period as a raster bar: for each scan line of the frame, from line 0
  // at the picture's top, the routine group the program was in as the beam began it
  // (empty before a whole period was seen).
  std::vector<uint8_t> raster;

  // The run so far, which the front end fills in (the machine does not know it).
  TimelineView timeline;
};

}  // namespace host::xray
