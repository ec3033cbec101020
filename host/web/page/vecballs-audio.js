// The sound card's output in the audio thread: a ring buffer of frames at the card's rate,
// fed by the page (each message is what the card played since the last one), read at the
// output's rate through a windowed-sinc interpolator.
//
// The card's bytes come as a stream: a message may end inside a stereo pair, and this is the
// one place that makes frames of them. The rest of a frame waits for the next message, and
// each message says where in the run's stream its first byte is, so that a gap (sound the
// page never delivered, a new run) never pairs a right byte as a left one.
//
// The page opens its AudioContext at the card's own rate where the browser takes it: then
// the read runs at about one frame a frame, trimmed by the rate control, and the browser's
// own resampler takes the sound to the device. Where the context runs at another rate the
// interpolator does that job too, its images far below hearing, as the native front end's.
//
// The card runs on the page's clock (locked to the display's refresh, a little off the
// host's), the output on the sound device's: the buffer absorbs the difference between a
// cushion (waited for after running dry, so that a late delivery does not crackle) and a
// ceiling (beyond which the oldest sound is dropped), and a slow proportional control trims
// the read's speed by at most 0.5% from the buffer's fill, so the fill holds its level. A seek
// cuts the sound (a message {cut: true}): see cut().
'use strict';

const kCapacity = 1 << 15;  // frames: 4 s at 8000 Hz, far above the ceiling
// The cushion starts small and grows after each time the buffer ran dry, up to a limit. It
// covers a late delivery and the page's switch between animation frames and timers (a tab
// hidden or shown: about 20 ms of the fill in host/web/test/sound_test.mjs).
const kCushionSeconds = 0.060;
const kMaxCushionSeconds = 0.120;
const kCushionStepSeconds = 0.010;
// Above the cushion, the ceiling's margin; a trim leaves the cushion and half the margin.
const kCeilingMarginSeconds = 0.060;
const kMaxSpeedChange = 0.005;
const kFullTrimSeconds = 0.025;  // the fill's distance from the cushion that trims fully
const kSmoothingSeconds = 0.5;
const kStatsSeconds = 0.25;  // between two reports
// The card's pace as the output's clock sees it is measured over this long each time, and
// believed within this much of its figure: the two clocks differ a little (a page locked to
// the display, a device a little off its rate).
const kPaceSeconds = 2;
const kPaceBelief = 0.05;
// A seek cuts the sound: what is held fades out over this long, and the next sound fades in.
const kFadeSeconds = 0.005;

// The interpolator: kTaps input frames around each output moment, weights from a Kaiser-
// windowed sinc tabulated at kPhases fractional positions (linear between two of them).
const kTaps = 48;
const kPhases = 512;
const kKaiserBeta = 9;

function besselI0(x) {
  let sum = 1;
  let term = 1;
  for (let k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// Weights for `cutoff` (a share of the input rate's half, below 1 when the output is slower).
function makeTable(cutoff) {
  const table = new Float32Array((kPhases + 1) * kTaps);
  const half = kTaps / 2;
  const norm = besselI0(kKaiserBeta);
  for (let p = 0; p <= kPhases; ++p) {
    const frac = p / kPhases;
    let sum = 0;
    for (let t = 0; t < kTaps; ++t) {
      const x = t - (half - 1) - frac;  // distance from the output moment, in input frames
      const w = besselI0(kKaiserBeta * Math.sqrt(Math.max(0, 1 - (x / half) * (x / half)))) / norm;
      const s = x === 0 ? 1 : Math.sin(Math.PI * cutoff * x) / (Math.PI * cutoff * x);
      table[p * kTaps + t] = cutoff * s * w;
      sum += cutoff * s * w;
    }
    for (let t = 0; t < kTaps; ++t) table[p * kTaps + t] /= sum;  // unity gain at 0 Hz
  }
  return table;
}

class CardOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    // Each frame is kept twice, kCapacity apart, so that the taps read without wrapping.
    this.left = new Float32Array(2 * kCapacity);
    this.right = new Float32Array(2 * kCapacity);
    this.read = 0;   // frame counts since the start; the buffer index is count % capacity
    this.write = 0;
    this.phase = 0;  // between frame `read` and the next, 0..1
    this.rate = 0;
    this.table = null;
    this.playing = false;
    this.started = false;  // sound has played since the last new rate
    this.cushion = kCushionSeconds;
    this.smoothed = 0;
    this.sinceReport = 0;
    this.outputFrames = 0;
    this.outputTotal = 0;
    this.pace = 0;  // card frames a second of output, as measured
    this.paceStart = {received: 0, output: 0};
    // Over the whole sound, and (low, high) since the last report.
    this.fill = {min: Infinity, max: 0, sum: 0, count: 0, low: Infinity, high: 0};
    // The start of a frame whose rest is still to come, and the stream's next byte.
    this.partial = new Float32Array(2);
    this.partialSize = 0;
    this.next = 0;
    // Of the card's bytes: received, never delivered (a gap in the stream) and received
    // but left out (a frame's rest whose start was missing, a frame cut by a gap); the
    // seeks' cuts, and the frames they dropped.
    this.stats = {received: 0, bytes: 0, lost: 0, unpaired: 0, nonSilent: 0, underruns: 0,
                  dropped: 0, rate: 0, channels: 0, outputRate: sampleRate, trim: 0,
                  maxTrim: 0, cuts: 0, cut: 0};
    this.fadeIn = 0;  // frames of the sound after a cut still to fade in, of fadeLength
    this.fadeLength = 0;
    this.port.onmessage = (event) => (event.data.cut ? this.cut() : this.push(event.data));
  }

  // The frame (l, r) at the write position.
  put(l, r) {
    if (this.fadeIn > 0) {
      const gain = (this.fadeLength - this.fadeIn + 1) / this.fadeLength;
      l *= gain;
      r *= gain;
      --this.fadeIn;
    }
    this.putHeld(l, r);
    if (l !== 0 || r !== 0) ++this.stats.nonSilent;
    ++this.stats.received;
  }

  putHeld(l, r) {
    const at = this.write % kCapacity;
    this.left[at] = this.left[at + kCapacity] = l;
    this.right[at] = this.right[at + kCapacity] = r;
    ++this.write;
  }

  // A seek: the sound goes on from another moment. The first kFadeSeconds of what is held
  // fade out, the rest is dropped, silence keeps the cushion (the sound plays on, with no
  // wait for the cushion to fill again), and the next sound fades in: no click at the jump.
  cut() {
    if (!this.rate) return;
    const fade = Math.max(1, Math.round(this.rate * kFadeSeconds));
    const kept = Math.min(fade, this.write - this.read);
    for (let k = 0; k < kept; ++k) {
      const at = (this.read + k) % kCapacity;
      const gain = 1 - (k + 1) / kept;
      this.left[at] = this.left[at + kCapacity] = this.left[at] * gain;
      this.right[at] = this.right[at + kCapacity] = this.right[at] * gain;
    }
    this.stats.cut += this.write - this.read - kept;
    this.write = this.read + kept;
    while (this.write - this.read < this.rate * this.cushion) this.putHeld(0, 0);
    this.fadeIn = this.fadeLength = fade;
    // The pace is measured afresh: the frames dropped and added are not the card's.
    this.paceStart = {received: this.stats.received, output: this.outputTotal};
    ++this.stats.cuts;
  }

  // `samples` are the card's bytes from `at` on in the sound's stream, which starts at 0
  // with each run and each change of the card's rate or channels.
  push({samples, rate, channels, at}) {
    if (rate !== this.rate || channels !== this.stats.channels) {
      // A new rate starts a new sound: what is left of the old one would play out of tune.
      this.rate = rate;
      this.stats.unpaired += this.partialSize;
      this.partialSize = 0;
      this.next = 0;
      this.read = this.write;
      this.phase = 0;
      this.playing = false;
      this.started = false;
      this.smoothed = this.cushion;
      this.pace = 0;
      // Below the slower rate's half, with room for the filter's transition.
      this.table = makeTable(0.9 * Math.min(1, sampleRate / rate));
    }
    this.stats.rate = rate;
    this.stats.channels = channels;
    this.stats.bytes += samples.length;
    let i = 0;
    if (at !== this.next) {
      // Not where the stream left off: the frame begun is cut, and the bytes up to the next
      // frame's start belong to one whose start is missing.
      if (at > this.next) this.stats.lost += at - this.next;
      this.stats.unpaired += this.partialSize;
      this.partialSize = 0;
      i = Math.min(samples.length, (channels - at % channels) % channels);
      this.stats.unpaired += i;
    }
    this.next = at + samples.length;
    if (this.partialSize > 0) {
      while (this.partialSize < channels && i < samples.length) {
        this.partial[this.partialSize++] = samples[i++];
      }
      if (this.partialSize < channels) return;
      this.put(this.partial[0], this.partial[1]);
      this.partialSize = 0;
    }
    if (channels > 1) {
      for (; i + 1 < samples.length; i += 2) this.put(samples[i], samples[i + 1]);
      if (i < samples.length) this.partial[this.partialSize++] = samples[i];
    } else {
      for (; i < samples.length; ++i) this.put(samples[i], samples[i]);
    }
    const fill = this.write - this.read;
    if (fill > this.rate * (this.cushion + kCeilingMarginSeconds)) {
      const drop = Math.floor(fill - this.rate * (this.cushion + kCeilingMarginSeconds / 2));
      this.read += drop;
      this.stats.dropped += drop;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const outL = out[0];
    const outR = out.length > 1 ? out[1] : null;
    const n = outL.length;
    const half = kTaps / 2;
    if (!this.playing && this.rate > 0 && this.write - this.read >= this.rate * this.cushion) {
      this.playing = true;
      this.started = true;
      // The pace is measured from here: what waited in the buffer does not count.
      this.paceStart = {received: this.stats.received, output: this.outputTotal};
    }
    const buffered = (this.write - this.read) / (this.rate || 1);
    if (this.started) {
      this.fill.min = Math.min(this.fill.min, buffered);
      this.fill.low = Math.min(this.fill.low, buffered);
      this.fill.high = Math.max(this.fill.high, buffered);
      this.fill.max = Math.max(this.fill.max, buffered);
      this.fill.sum += buffered;
      ++this.fill.count;
      this.smoothed += (buffered - this.smoothed) * (1 - Math.exp(-n / sampleRate / kSmoothingSeconds));
    }
    const trim = Math.max(-kMaxSpeedChange, Math.min(kMaxSpeedChange,
        (this.smoothed - this.cushion) / kFullTrimSeconds * kMaxSpeedChange));
    this.stats.trim = trim;
    this.stats.maxTrim = Math.max(this.stats.maxTrim, Math.abs(trim));
    if (this.outputTotal - this.paceStart.output >= kPaceSeconds * sampleRate) {
      const pace = (this.stats.received - this.paceStart.received) /
          (this.outputTotal - this.paceStart.output) * sampleRate;
      if (Math.abs(pace / this.rate - 1) < kPaceBelief) {
        this.pace = this.pace ? 0.7 * this.pace + 0.3 * pace : pace;
      }
      this.paceStart = {received: this.stats.received, output: this.outputTotal};
    }
    this.stats.pace = this.pace;
    const step = (this.pace || this.rate) / sampleRate * (1 + trim);
    let i = 0;
    if (this.playing) {
      const table = this.table;
      for (; i < n; ++i) {
        // The taps reach kTaps/2 frames ahead of the read.
        if (this.write - this.read < half + 1) {
          this.playing = false;
          ++this.stats.underruns;
          this.stats.dryAt = this.outputTotal / sampleRate;
          this.cushion = Math.min(kMaxCushionSeconds, this.cushion + kCushionStepSeconds);
          break;
        }
        const p = this.phase * kPhases;
        const p0 = Math.floor(p);
        const f = p - p0;
        const row0 = p0 * kTaps;
        const row1 = row0 + kTaps;
        const base = (this.read - (half - 1) + kCapacity) % kCapacity;
        const left = this.left;
        const right = this.right;
        let l = 0;
        let r = 0;
        let l1 = 0;
        let r1 = 0;
        // The weights of the two neighbouring phases, blended after the sums.
        for (let t = 0; t < kTaps; ++t) {
          const a = left[base + t];
          const b = right[base + t];
          const w0 = table[row0 + t];
          const w1 = table[row1 + t];
          l += a * w0;
          r += b * w0;
          l1 += a * w1;
          r1 += b * w1;
        }
        l += (l1 - l) * f;
        r += (r1 - r) * f;
        outL[i] = l;
        if (outR) outR[i] = r;
        this.phase += step;
        while (this.phase >= 1) {
          this.phase -= 1;
          ++this.read;
        }
      }
    }
    for (; i < n; ++i) {
      outL[i] = 0;
      if (outR) outR[i] = 0;
    }
    this.sinceReport += n;
    this.outputFrames += n;
    this.outputTotal += n;
    if (this.sinceReport >= kStatsSeconds * sampleRate) {
      this.sinceReport = 0;
      const f = this.fill;
      this.port.postMessage({...this.stats, buffered, cushion: this.cushion, consumed: this.read,
                             outputFrames: this.outputFrames,
                             fillMin: f.count ? f.min : 0, fillMax: f.max,
                             fillLow: f.low === Infinity ? 0 : f.low, fillHigh: f.high,
                             fillMean: f.count ? f.sum / f.count : 0});
      f.low = Infinity;
      f.high = 0;
    }
    return true;
  }
}

registerProcessor('card-output', CardOutput);
