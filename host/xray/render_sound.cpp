// The sound card's buffer, the mixer's channels and the module as a tracker shows it.
#include <algorithm>
#include <cmath>

#include "host/xray/label_font.h"
#include "host/xray/render.h"
#include "host/xray/render_parts.h"

namespace host::xray {

namespace {

constexpr int kHalfWidth = Layout::kWaveWidth / 2;

std::string Bits(uint8_t v) {
  std::string s;
  for (int line = 7; line >= 0; --line) s += (v >> line) & 1 ? '1' : '0';
  return s;
}

// x in the waveform of a byte at `offset` in the buffer, or -1 outside both halves.
int WaveX(const Snapshot& s, int offset) {
  // A length of 0 would divide by zero below. With a length of 480, offset 120 lies at 484 + 120 *
  // 240 / 480 = 544.
  if (s.half_length <= 0) return -1;
  if (offset >= 0 && offset < s.half_length)
    return Layout::kWaveX + offset * kHalfWidth / s.half_length;
  // The second half has its own start, so an offset in a gap between the halves belongs to neither
  // and gives -1.
  const int in_second = offset - s.second_half;
  if (in_second >= 0 && in_second < s.half_length)
    return Layout::kWaveX + kHalfWidth + in_second * kHalfWidth / s.half_length;
  return -1;
}

std::string EffectText(uint8_t effect, uint8_t param) {
  // Only both being zero counts as no effect: effect 0 with parameter 0x37 still shows as 037.
  // Either way the text is three characters for effects up to 15, which keeps the columns in line.
  if (effect == 0 && param == 0) return "...";
  return Format("%X%02X", effect, param);
}

}  // namespace

std::string NoteName(uint16_t period) {
  if (period == 0) return "---";
  static constexpr const char* kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                             "F#", "G-", "G#", "A-", "A#", "B-"};
  // Period 856 is C in octave 1; each octave up halves it.
  const int n = static_cast<int>(std::lround(12.0 * std::log2(856.0 / period)));
  // Rounds down rather than towards zero, so that notes below C-1 get the right octave: period 907
  // gives n = -1, octave 0 and note 11, B-0. Period 428 gives n = 12, C-2.
  const int octave = 1 + static_cast<int>(std::floor(n / 12.0));
  const int note = ((n % 12) + 12) % 12;
  // Period 1 would come out in octave 10; the question marks keep the name at three characters.
  if (octave < 0 || octave > 9) return "???";
  return Format("%s%d", kNames[note], octave);
}

void DrawSound(Picture& p, const Snapshot& s) {
  const int x0 = Layout::kWaveX, y0 = Layout::kWaveY, h = Layout::kWaveHeight;
  p.Text(x0, y0 - 12, "SOUND: THE DMA BUFFER'S TWO HALVES", kHeading);
  p.Outline(x0 - 1, y0 - 1, Layout::kWaveWidth + 2, h + 2, kDim);
  // The refill colour goes down first, so that the wave and the position lines drawn later stay
  // visible on it.
  if (s.have_buffer && s.mixing_half != 0) {
    p.Fill(x0 + (s.mixing_half == 2 ? kHalfWidth : 0), y0, kHalfWidth, h, kRefill);
    p.Text(x0 + (s.mixing_half == 2 ? kHalfWidth : 0) + 2, y0 + 2, "BEING REFILLED", 0xFF8080);
  }
  p.VerticalLine(x0 + kHalfWidth, y0 - 4, h + 8, kText);
  p.Text(x0, y0 + h + 3, "HALF 1", kDim);
  p.Text(x0 + kHalfWidth + 2, y0 + h + 3, "HALF 2", kDim);
  if (s.have_buffer && s.half_length > 0) {
    // Each column the lowest and highest byte of the samples it covers.
    for (int half = 0; half < 2; ++half) {
      const int base = half == 0 ? 0 : s.second_half;
      for (int col = 0; col < kHalfWidth; ++col) {
        // With a half of 480 bytes, column 10 covers bytes 20 and 21. In a half shorter than 240
        // bytes neighbouring columns share a byte, and the max below makes sure each has one.
        const int from = base + col * s.half_length / kHalfWidth;
        const int to = std::max(from + 1, base + (col + 1) * s.half_length / kHalfWidth);
        int lo = 255, hi = 0;
        for (int i = from; i < to && i < static_cast<int>(s.buffer.size()); ++i) {
          lo = std::min<int>(lo, s.buffer[i]);
          hi = std::max<int>(hi, s.buffer[i]);
        }
        // No byte was read, because the buffer ends before this column; lo and hi still have their
        // starting values.
        if (lo > hi) continue;
        // Turned over, since y grows downwards: byte 255 lies on the top row, 0 on the bottom one,
        // and 128 at 127 * 63 / 255 = 31 rows down.
        const int top = y0 + (255 - hi) * (h - 1) / 255, bottom = y0 + (255 - lo) * (h - 1) / 255;
        p.VerticalLine(x0 + half * kHalfWidth + col, top, bottom - top + 1, 0x60D060);
      }
    }
    if (int x = WaveX(s, s.mix_position); x >= 0) p.VerticalLine(x, y0, h, kMixCursor);
    // The DMA address is marked only while a transfer is set up and the address lies in one of the
    // halves.
    if (int x = WaveX(s, s.dma_address); x >= 0 && s.transfer) {
      p.VerticalLine(x, y0 - 4, h + 8, kCursor);
      // Held 40 pixels from the right edge so that the label does not run out of the graph.
      p.Text(std::min(x + 2, x0 + Layout::kWaveWidth - 40), y0 + h - 7, "DMA", kCursor);
    }
  }
  int y = y0 + h + 4 + LineHeight();
  const int lh = LineHeight();
  // The wave above is drawn with or without a card; only the device lines below need one.
  if (!s.card) {
    p.Text(x0, y, "NO SOUND CARD", kText);
    return;
  }
  p.Text(
      x0, y,
      Format("CARD: PORT %X  IRQ %d  DMA %d  TYPE %d  DSP %d.%02d  %.0f BYTES/S  %s", s.port, s.irq,
             s.dma_channel, s.type, s.dsp_major, s.dsp_minor, s.rate, s.stereo ? "STEREO" : "MONO"),
      kText);
  // The cast makes the count match %llu, as uint64_t is a different type on some platforms.
  p.Text(
      x0, y + lh,
      Format("DSP: SPEAKER %s  %s  BLOCK %d BYTES  %s  PLAYED %llu", s.speaker ? "ON" : "OFF",
             s.transfer ? (s.paused ? "PAUSED" : "PLAYING") : "IDLE", s.transfer_length,
             s.irq_pending ? "IRQ PENDING" : "", static_cast<unsigned long long>(s.bytes_played)),
      kText);
  p.Text(x0, y + 2 * lh,
         Format("DMA %d: BASE %04X COUNT %04X  ADDRESS %04X  LEFT %d  %s  MIX AT %04X",
                s.dma_channel, s.dma_base, s.dma_count, s.dma_address, s.dma_remaining,
                s.dma_masked ? "MASKED" : "ON", s.mix_position),
         kCursor);
  // Lists only the lines that have interrupted, so quiet ones take no room.
  std::string seen;
  for (int line = 0; line < 8; ++line) {
    if (s.irq_counts[line]) seen += Format(" IRQ%d:%u", line, s.irq_counts[line]);
  }
  p.Text(x0, y + 3 * lh,
         Format("8259: MASK %s  REQUESTS %s  IN SERVICE %s", Bits(s.pic_mask).c_str(),
                Bits(s.pic_requests).c_str(), Bits(s.pic_in_service).c_str()),
         kText);
  p.Text(x0, y + 4 * lh, "INTERRUPTS SEEN" + seen, kText);
}

void DrawMixer(Picture& p, const Snapshot& s) {
  const int x0 = Layout::kPanelX, y0 = Layout::kMixerY;
  p.Text(x0, y0 - 12, "MIXER: THE FOUR CHANNELS", kHeading);
  const int lh = LineHeight();
  // The text before the bar is 38 characters wide: 1 + 2 + 22 + 3 + 2 + 3 and five spaces.
  // Starting at column 41 leaves a gap of three.
  const int bar_x = x0 + 41 * TextAdvance(), bar_w = Layout::kWaveWidth - 41 * TextAdvance();
  for (int c = 0; c < player::kChannels; ++c) {
    const player::ChannelView& ch = s.channels[c];
    const int y = y0 + c * (lh + 3);
    // Cut to the 22 characters that the format also pads to, so a long name cannot push the later
    // columns into the bar.
    std::string name = ch.name.substr(0, 22);
    p.Text(x0, y,
           Format("%d %02d %-22s %s %02d %s", c + 1, ch.instrument, name.c_str(),
                  NoteName(ch.period).c_str(), ch.volume, EffectText(ch.effect, ch.param).c_str()),
           ch.playing ? kText : kDim);
    p.Outline(bar_x - 1, y, bar_w + 2, 9, kDim);
    // An empty sample would make the length 0, by which the function below divides.
    if (!ch.playing || ch.end <= ch.start) continue;
    const int length = ch.end - ch.start;
    // Maps a sample offset to an x on the bar: start gives its left end, the middle bar_w / 2
    // further, and anything outside the sample is held at the nearer end.
    auto at = [&](int offset) {
      return bar_x + std::clamp(offset - ch.start, 0, length) * bar_w / length;
    };
    // A loop_start of 0 is taken as no loop.
    if (ch.loop_start != 0 && ch.loop_end > ch.loop_start) {
      // At least one pixel wide, so a very short loop can still be seen.
      p.Fill(at(ch.loop_start), y + 1, std::max(at(ch.loop_end) - at(ch.loop_start), 1), 7,
             0x305030);
    }
    p.Fill(bar_x, y + 4, at(ch.position) - bar_x, 2, 0x60D060);
    p.VerticalLine(at(ch.position), y, 9, kCursor);
  }
}

int TrackerLineY(int row, int current) {
  // 17 / 2 = 8 lines lie above the played row: with row 20 played, rows 12 to 28 are shown. At row
  // 0 the upper eight lines stay blank, since there are no rows before it.
  const int half = Layout::kTrackerRows / 2;
  const int centre = std::max(current, 0);
  const int line = row - centre + half;
  if (line < 0 || line >= Layout::kTrackerRows || row < 0 || row >= player::kPatternRows) return -1;
  // Leaves room for the status line and the order list, with 4 pixels between them and the
  // pattern.
  return Layout::kModuleY + 2 * LineHeight() + 4 + line * LineHeight();
}

void DrawModule(Picture& p, const Snapshot& s) {
  const int x0 = Layout::kPanelX, y0 = Layout::kModuleY;
  p.Text(x0, y0 - 12, "MODULE: THE PATTERN AS A TRACKER SHOWS IT", kHeading);
  const player::SongView& song = s.song;
  if (!song.loaded) {
    p.Text(x0, y0, "NO MODULE LOADED", kDim);
    return;
  }
  const int lh = LineHeight();
  p.Text(x0, y0,
         Format("%s   POSITION %d OF %d  PATTERN %d  ROW %d  SPEED %d", song.title.c_str(),
                song.position, static_cast<int>(song.orders.size()), song.pattern, song.row,
                song.speed),
         kText);
  // The order list, the position marked.
  int x = x0 + p.Text(x0, y0 + lh, "ORDERS ", kDim) - x0;
  for (size_t i = 0; i < song.orders.size(); ++i) {
    const std::string n = Format("%02d", song.orders[i]);
    const bool here = static_cast<int>(i) == song.position;
    // Painted before the number, which would otherwise be covered.
    if (here) p.Fill(x - 1, y0 + lh - 1, TextWidth(n) + 1, lh, kHighlight);
    x = p.Text(x, y0 + lh, n, here ? kCursor : kText) + TextAdvance();
    // Stops when less than three characters of room are left, what two digits and a gap need.
    if (x > x0 + Layout::kWaveWidth - 3 * TextAdvance()) break;
  }
  // Goes over the whole pattern and lets TrackerLineY choose the rows that are shown.
  for (int row = 0; row < player::kPatternRows; ++row) {
    const int y = TrackerLineY(row, song.row);
    if (y < 0) continue;
    // A song.row below 0 still centres row 0, as TrackerLineY clamps it, but then no row is
    // highlighted.
    if (row == song.row) p.Fill(x0 - 2, y - 1, Layout::kWaveWidth, lh, kHighlight);
    int cx = p.Text(x0, y, Format("%02d", row), row == song.row ? kCursor : kDim) + TextAdvance();
    for (int c = 0; c < player::kChannels; ++c) {
      // Cells lie row after row, one per channel: with four channels, row 5 and channel 2 is cell
      // 5 * 4 + 2 = 22. A loaded song must therefore hold cells for the full pattern.
      const player::Cell& cell = song.cells[row * player::kChannels + c];
      cx = p.Text(cx, y, "|", kDim) + TextAdvance();
      // Instrument 0 means that the cell names none; the dots are as wide as a number.
      const std::string instrument = cell.instrument ? Format("%02d", cell.instrument) : "..";
      cx = p.Text(cx, y,
                  Format("%s %s %s", NoteName(cell.period).c_str(), instrument.c_str(),
                         EffectText(cell.effect, cell.param).c_str()),
                  row == song.row ? kCursor : kText) +
           2 * TextAdvance();
    }
  }
}

}  // namespace host::xray
