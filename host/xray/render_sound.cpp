// The sound card's buffer, the mixer's channels and the module as a tracker shows it.
#include <algorithm>
#include <cmath>

#include "host/xray/label_font.h"
#include "host/xray/render.h"
#include "host/xray/render_parts.h"

namespace host::xray {

namespace {

constexpr int kHalfWidth = kWaveWidth / 2;
constexpr int kChannelHeight = 49;
constexpr int kMeterWidth = 8;

// Bit 7 comes first, so IRQ 0 is the rightmost digit: FEh reads 11111110.
std::string Bits(uint8_t v) {
  std::string s;
  for (int line = 7; line >= 0; --line) s += (v >> line) & 1 ? '1' : '0';
  return s;
}

// x in the waveform of a byte at `offset` in the buffer, or -1 outside both halves.
int WaveX(const Snapshot& s, int x0, int offset) {
  // Without a length there is no scale, and the divisions below would be by zero.
  if (s.half_length <= 0) return -1;
  if (offset >= 0 && offset < s.half_length) return x0 + offset * kHalfWidth / s.half_length;
  // The second half has its own start, so the halves need not touch in the buffer though they do
  // in the picture. With halves of 1024 bytes, the byte 512 into either lies 120 pixels into that
  // half's 240.
  const int in_second = offset - s.second_half;
  if (in_second >= 0 && in_second < s.half_length)
    return x0 + kHalfWidth + in_second * kHalfWidth / s.half_length;
  return -1;
}

// Effect Ch with parameter 40h reads C40h. The four dots are as wide as that, which keeps the
// tracker's columns aligned. Effect 0 with a parameter other than 0 is still written out.
std::string EffectText(uint8_t effect, uint8_t param) {
  if (effect == 0 && param == 0) return "....";
  return Hex(static_cast<unsigned>(effect << 8 | param), 3);
}

}  // namespace

std::string NoteName(uint16_t period) {
  if (period == 0) return "---";
  static constexpr const char* kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                             "F#", "G-", "G#", "A-", "A#", "B-"};
  // Period 856 is C in octave 1; each octave up halves it.
  const int n = static_cast<int>(std::lround(12.0 * std::log2(856.0 / period)));
  // Rounding down, not toward zero, puts notes below period 856 in the octave beneath. Period 907
  // gives n = -1, hence octave 0, and the remainder below wraps to 11, so it reads B-0.
  const int octave = 1 + static_cast<int>(std::floor(n / 12.0));
  const int note = ((n % 12) + 12) % 12;
  // Keeps the name at three characters for periods far outside the usual range: period 1 would
  // come out in octave 10.
  if (octave < 0 || octave > 9) return "???";
  return Format("%s%d", kNames[note], octave);
}

Point WaveOrigin(const ViewLayout& l) {
  return {l.panels[kSoundPanel].x, l.content_y[kSoundPanel] + 4};
}

// Draws from back to front: the refilled half's background, the wave, then the cursors, so that
// each stays visible over the one before. The text lines below do not depend on there being a
// buffer.
void DrawSound(Picture& p, const Snapshot& s, const ViewLayout& l) {
  const Point w = WaveOrigin(l);
  const int x0 = w.x, y0 = w.y, h = kWaveHeight;
  const int lh = LineHeight();
  p.Outline(x0 - 1, y0 - 1, kWaveWidth + 2, h + 2, kDim);
  if (s.have_buffer && s.mixing_half != 0) {
    p.Fill(x0 + (s.mixing_half == 2 ? kHalfWidth : 0), y0, kHalfWidth, h, kRefill);
  }
  p.VerticalLine(x0 + kHalfWidth, y0 - 4, h + 7, kText);
  // Under the box: the cursors' names at the cursors, then the halves'.
  const int names_y = y0 + h + 3, halves_y = names_y + lh;
  for (int half = 1; half <= 2; ++half) {
    const int x = x0 + (half == 2 ? kHalfWidth + 4 : 0);
    const int end = p.Text(x, halves_y, Format("HALF %d, %d BYTES", half, s.half_length), kDim);
    if (s.have_buffer && s.mixing_half == half)
      p.Text(end + 6, halves_y, "BEING REFILLED", 0xFF8080);
  }
  if (s.have_buffer && s.half_length > 0) {
    // Each column the lowest and highest byte of the samples it covers.
    for (int half = 0; half < 2; ++half) {
      const int base = half == 0 ? 0 : s.second_half;
      for (int col = 0; col < kHalfWidth; ++col) {
        const int from = base + col * s.half_length / kHalfWidth;
        // At least one byte for each column, so a half shorter than 240 bytes still gives an
        // unbroken wave. With 1024 bytes, column 3 covers bytes 12 to 16.
        const int to = std::max(from + 1, base + (col + 1) * s.half_length / kHalfWidth);
        // Started the wrong way round, so that lo > hi still holds if the column lies past the end
        // of the buffer; it is then skipped.
        int lo = 255, hi = 0;
        for (int i = from; i < to && i < static_cast<int>(s.buffer.size()); ++i) {
          lo = std::min<int>(lo, s.buffer[i]);
          hi = std::max<int>(hi, s.buffer[i]);
        }
        if (lo > hi) continue;
        // Byte 255 lies on the box's top row and byte 0 on its bottom row, 63 pixels lower. The
        // line includes both ends, so a column with a single value is still one pixel high.
        const int top = y0 + (255 - hi) * (h - 1) / 255, bottom = y0 + (255 - lo) * (h - 1) / 255;
        p.VerticalLine(x0 + half * kHalfWidth + col, top, bottom - top + 1, kWave);
      }
    }
    // The DMA cursor has a place only during a transfer; -1 leaves out the cursor and its name.
    const int dma_x = s.transfer ? WaveX(s, x0, s.dma_address) : -1;
    const int mix_x = WaveX(s, x0, s.mix_position);
    if (mix_x >= 0) p.VerticalLine(mix_x, y0, h, kMixCursor);
    if (dma_x >= 0) p.VerticalLine(dma_x, y0 - 4, h + 7, kCursor);
    // Each name under its cursor, the two side by side where the cursors are close.
    const int name_w = TextWidth("DMA"), gap = TextAdvance();
    // Both names have three characters, so one width serves for centring either.
    int mix_at = mix_x - name_w / 2, dma_at = dma_x - name_w / 2;
    // Names that would touch are set around the middle of the two, one gap apart, in the order of
    // their cursors. When the cursors coincide, MIX goes on the left.
    if (mix_x >= 0 && dma_x >= 0 && std::abs(dma_at - mix_at) < name_w + gap) {
      const int middle = (mix_at + dma_at) / 2;
      const bool mix_left = mix_x <= dma_x;
      (mix_left ? mix_at : dma_at) = middle - (name_w + gap) / 2;
      (mix_left ? dma_at : mix_at) = middle - (name_w + gap) / 2 + name_w + gap;
    }
    // Both kept inside the box, the pair moved together.
    const int low = std::min(mix_x >= 0 ? mix_at : dma_at, dma_x >= 0 ? dma_at : mix_at);
    const int high = std::max(mix_x >= 0 ? mix_at : dma_at, dma_x >= 0 ? dma_at : mix_at);
    // Positive when the left name starts before the box, negative when the right one ends after
    // it: 5 pixels too far right gives -5.
    const int shift = std::max(x0 - low, 0) - std::max(high + name_w - (x0 + kWaveWidth), 0);
    if (mix_x >= 0) p.Text(mix_at + shift, names_y, "MIX", kMixCursor);
    if (dma_x >= 0) p.Text(dma_at + shift, names_y, "DMA", kCursor);
  }
  int y = halves_y + lh + 2;
  // The box and the halves' names are already drawn; only the card's own lines are left out.
  if (!s.card) {
    p.Text(x0, y, "NO SOUND CARD", kText);
    return;
  }
  p.Text(x0, y,
         Format("CARD: PORT %s  IRQ %d  DMA %d  TYPE %d  DSP %d.%02d  %.0f BYTES/S  %s",
                Hex(s.port, 3).c_str(), s.irq, s.dma_channel, s.type, s.dsp_major, s.dsp_minor,
                s.rate, s.stereo ? "STEREO" : "MONO"),
         kText);
  p.Text(
      x0, y + lh,
      Format("DSP: SPEAKER %s  %s  BLOCK %d BYTES  %s  PLAYED %llu BYTES", s.speaker ? "ON" : "OFF",
             s.transfer ? (s.paused ? "PAUSED" : "PLAYING") : "IDLE", s.transfer_length,
             s.irq_pending ? "IRQ PENDING" : "", static_cast<unsigned long long>(s.bytes_played)),
      kText);
  p.Text(
      x0, y + 2 * lh,
      Format("DMA %d: BASE %s COUNT %s ADDRESS %s LEFT %d %s MIX AT %s", s.dma_channel,
             Hex(s.dma_base, 4).c_str(), Hex(s.dma_count, 4).c_str(), Hex(s.dma_address, 4).c_str(),
             s.dma_remaining, s.dma_masked ? "MASKED" : "ON", Hex(s.mix_position, 4).c_str()),
      kCursor);
  std::string seen;
  for (int line = 0; line < 8; ++line) {
    // Lines that have had no interrupt are left out, to keep the list short.
    if (s.irq_counts[line]) seen += Format(" IRQ %d: %u", line, s.irq_counts[line]);
  }
  p.Text(x0, y + 3 * lh,
         Format("8259: MASK %sb  REQUESTS %sb  IN SERVICE %sb", Bits(s.pic_mask).c_str(),
                Bits(s.pic_requests).c_str(), Bits(s.pic_in_service).c_str()),
         kText);
  p.Text(x0, y + 4 * lh, "INTERRUPTS SEEN" + seen, kText);
}

// One pixel is left above for the outline. The outline runs from 1 above the origin to 40 below
// it, so with 49 pixels a channel there are 7 free rows before the next.
Point ScopeOrigin(const ViewLayout& l, int channel) {
  return {l.panels[kChannelsPanel].x, l.content_y[kChannelsPanel] + 1 + channel * kChannelHeight};
}

void DrawChannels(Picture& p, const Snapshot& s, const ViewLayout& l) {
  const int lh = LineHeight();
  for (int c = 0; c < player::kChannels; ++c) {
    const player::ChannelView& ch = s.channels[c];
    const Point o = ScopeOrigin(l, c);
    // The scope: the channel's samples as the mixer scaled them, full volume at the edges.
    p.Outline(o.x - 1, o.y - 1, kScopeSamples + 2, kScopeHeight + 2, kDim);
    const int mid = o.y + kScopeHeight / 2;
    for (int x = 0; x < kScopeSamples; x += 4) p.Set(o.x + x, mid, kPanelEdge);
    int peak = 0, last_y = mid;
    for (int i = 0; i < kScopeSamples; ++i) {
      // The samples are signed bytes: their sign is the wave's.
      const int v = s.scopes[c][i];  // NOLINT(bugprone-signed-char-misuse)
      peak = std::max(peak, std::abs(v));
      // Positive samples go up. The scale reaches 19 pixels either way, so a sample of kFullPeak
      // stays just inside the 40-pixel scope.
      const int y = mid - v * (kScopeHeight / 2 - 1) / kFullPeak;
      // Each column reaches from the previous sample's height to this one's, which joins the wave
      // where it is steep. The first has no predecessor and is a single pixel.
      const int top = std::min(y, i == 0 ? y : last_y), bottom = std::max(y, i == 0 ? y : last_y);
      p.VerticalLine(o.x + i, top, bottom - top + 1, ch.playing ? kWave : kDim);
      last_y = y;
    }
    // Its peak meter beside it, ticks at every quarter of full scale.
    const int mx = o.x + kScopeSamples + 4;
    p.Outline(mx - 1, o.y - 1, kMeterWidth + 2, kScopeHeight + 2, kDim);
    // Capped so that the bar cannot rise out of its box. It grows from the bottom, and half of
    // full scale lights 20 of the 40 rows.
    const int lit = std::min(peak, kFullPeak) * kScopeHeight / kFullPeak;
    p.Fill(mx, o.y + kScopeHeight - lit, kMeterWidth, lit, peak >= kFullPeak ? 0xFF6040 : kWave);
    for (int q = 0; q <= 4; ++q) {
      p.HorizontalLine(mx + kMeterWidth + 1, o.y + kScopeHeight - q * kScopeHeight / 4, 3, kDim);
    }
    // Its text: the instrument, the note and volume, the place in the sample.
    const int tx = mx + kMeterWidth + 8;
    const uint32_t ink = ch.playing ? kText : kDim;
    const std::string instrument = ch.instrument ? Format("%2d", ch.instrument) : "..";
    p.Text(tx, o.y, Format("%d %s %.22s", c + 1, instrument.c_str(), ch.name.c_str()), ink);
    p.Text(
        tx, o.y + lh,
        Format("%s  VOL %s  FX %s  PEAK %d%%", NoteName(ch.period).c_str(), Hex(ch.volume).c_str(),
               EffectText(ch.effect, ch.param).c_str(), peak * 100 / kFullPeak),
        ink);
    const int bar_x = tx, bar_w = o.x + kMiddlePanelWidth - tx - 2, bar_y = o.y + 2 * lh + 1;
    p.Outline(bar_x - 1, bar_y, bar_w + 2, 9, kDim);
    for (int q = 1; q < 4; ++q) p.VerticalLine(bar_x + q * bar_w / 4, bar_y + 6, 3, kDim);
    // A silent channel keeps its empty bar. The test also ensures that length is above 0 before
    // at() divides by it.
    if (!ch.playing || ch.end <= ch.start) continue;
    const int length = ch.end - ch.start;
    // Maps a buffer offset to the bar: with a sample from 1000 to 3000 and a bar of 200 pixels,
    // offset 2000 lies 100 pixels in. Offsets outside the sample are held at the nearer end.
    auto at = [&](int offset) {
      return bar_x + std::clamp(offset - ch.start, 0, length) * bar_w / length;
    };
    // A loop start of 0 counts as no loop, as does an end not after the start.
    const bool loops = ch.loop_start != 0 && ch.loop_end > ch.loop_start;
    // Painted before the played part and the cursor, which lie over it; at least one pixel wide,
    // so that a very short loop still shows.
    if (loops) {
      p.Fill(at(ch.loop_start), bar_y + 1, std::max(at(ch.loop_end) - at(ch.loop_start), 1), 7,
             0x305030);
    }
    p.Fill(bar_x, bar_y + 4, at(ch.position) - bar_x, 2, kWave);
    p.VerticalLine(at(ch.position), bar_y, 9, kCursor);
    std::string where =
        "AT " + Hex(ch.position, 4) + " OF " + Hex(ch.start, 4) + "-" + Hex(ch.end, 4);
    if (loops) where += " LOOP " + Hex(ch.loop_start, 4) + "-" + Hex(ch.loop_end, 4);
    p.Text(tx, bar_y + 10, where, kDim);
  }
}

int TrackerLineY(const ViewLayout& l, int row, int current) {
  const int half = kTrackerRows / 2;
  const int centre = std::max(current, 0);
  const int line = row - centre + half;
  if (line < 0 || line >= kTrackerRows || row < 0 || row >= player::kPatternRows) return -1;
  return l.content_y[kModulePanel] + 2 * LineHeight() + 4 + line * LineHeight();
}

void DrawModule(Picture& p, const Snapshot& s, const ViewLayout& l) {
  const int x0 = l.panels[kModulePanel].x, y0 = l.content_y[kModulePanel];
  const player::SongView& song = s.song;
  if (!song.loaded) {
    p.Text(x0, y0, "NO MODULE LOADED", kDim);
    return;
  }
  const int lh = LineHeight();
  // Positions and rows as modplay counts them: the order from 1, the row from 0.
  // Before its first row the pattern has none to name.
  const std::string row_played = song.row < 0 ? "--" : Format("%d", song.row);
  p.Text(x0, y0,
         Format("%.20s  ORD %d/%d  PAT %d  ROW %s  SPEED %d", song.title.c_str(), song.position + 1,
                static_cast<int>(song.orders.size()), song.pattern, row_played.c_str(), song.speed),
         kText);
  // The order list, the position marked.
  int x = p.Text(x0, y0 + lh, "PATTERNS", kDim) + TextAdvance();
  for (size_t i = 0; i < song.orders.size(); ++i) {
    const std::string n = Format("%d", song.orders[i]);
    const bool here = static_cast<int>(i) == song.position;
    if (here) p.Fill(x - 1, y0 + lh - 1, TextWidth(n) + 1, lh, kHighlight);
    x = p.Text(x, y0 + lh, n, here ? kCursor : kText) + TextAdvance();
    // Stops when less than three characters of room remain, so a number of up to three digits ends
    // inside the width.
    if (x > x0 + kWaveWidth - 3 * TextAdvance()) break;
  }
  for (int row = 0; row < player::kPatternRows; ++row) {
    const int y = TrackerLineY(l, row, song.row);
    if (y < 0) continue;
    // Before the first row song.row is negative, so no row is highlighted although row 0 stands in
    // the middle.
    if (row == song.row) p.Fill(x0 - 2, y - 1, kWaveWidth, lh, kHighlight);
    int cx = p.Text(x0, y, Format("%02d", row), row == song.row ? kCursor : kDim) + TextAdvance();
    for (int c = 0; c < player::kChannels; ++c) {
      // The cells are stored row by row, one for each channel, so a row begins at row * kChannels.
      const player::Cell& cell = song.cells[row * player::kChannels + c];
      cx = p.Text(cx, y, "|", kDim) + TextAdvance();
      const std::string instrument = cell.instrument ? Format("%02d", cell.instrument) : "..";
      // Note, instrument and effect have fixed widths of 3, 2 and 4 characters, empty ones
      // included, so the channels line up from row to row.
      cx = p.Text(cx, y,
                  Format("%s %s %s", NoteName(cell.period).c_str(), instrument.c_str(),
                         EffectText(cell.effect, cell.param).c_str()),
                  row == song.row ? kCursor : kText) +
           2 * TextAdvance();
    }
  }
}

}  // namespace host::xray
