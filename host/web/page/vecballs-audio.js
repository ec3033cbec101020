// The sound card's output in the audio thread: a ring buffer of frames at the card's rate,
// fed by the page (each message is what the card played since the last one), read at the
// output's rate by linear interpolation.
//
// The card runs on the page's clock, the output on the sound device's: the buffer absorbs
// the difference between a small cushion (waited for after running dry, so that a late
// delivery does not crackle) and a ceiling (beyond which the oldest sound is dropped), which
// keeps the buffer's part of the delay from the card to the speaker at 15 to 45 ms.
'use strict';

const kCapacity = 1 << 15;  // frames: 4 s at 8000 Hz, far above the ceiling
// The cushion starts small and grows after each time the buffer ran dry, up to a limit.
const kCushionSeconds = 0.015;
const kMaxCushionSeconds = 0.030;
const kCushionStepSeconds = 0.005;
// Above the cushion, the ceiling's margin; a trim leaves the cushion and half the margin.
const kCeilingMarginSeconds = 0.015;
// The two clocks drift apart a little: the read speeds up or slows down by at most this
// much (inaudible), in proportion to how far the buffer is from its cushion.
const kMaxSpeedChange = 0.005;
const kSpeedPerSecondOff = 0.5;
const kStatsFrames = 12000;  // output frames between two reports (a quarter second at 48 kHz)

class CardOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.left = new Float32Array(kCapacity);
    this.right = new Float32Array(kCapacity);
    this.read = 0;   // frame counts since the start; the buffer index is count % capacity
    this.write = 0;
    this.phase = 0;  // between frame `read` and the next, 0..1
    this.rate = 8000;
    this.playing = false;
    this.cushion = kCushionSeconds;
    this.sinceReport = 0;
    this.stats = {received: 0, nonSilent: 0, underruns: 0, dropped: 0, rate: 0, channels: 0};
    this.port.onmessage = (event) => this.push(event.data);
  }

  push({samples, rate, channels}) {
    if (rate !== this.rate) {
      // A new rate starts a new sound: what is left of the old one would play out of tune.
      this.rate = rate;
      this.read = this.write;
      this.phase = 0;
      this.playing = false;
    }
    this.stats.rate = rate;
    this.stats.channels = channels;
    const frames = Math.floor(samples.length / channels);
    for (let i = 0; i < frames; ++i) {
      const l = samples[i * channels];
      const r = channels > 1 ? samples[i * channels + 1] : l;
      const at = (this.write + i) % kCapacity;
      this.left[at] = l;
      this.right[at] = r;
      if (l !== 0 || r !== 0) ++this.stats.nonSilent;
    }
    this.write += frames;
    this.stats.received += frames;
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
    if (!this.playing && this.write - this.read >= this.rate * this.cushion) {
      this.playing = true;
    }
    const off = (this.write - this.read) / this.rate - this.cushion;
    const speed = 1 + Math.max(-kMaxSpeedChange, Math.min(kMaxSpeedChange, off * kSpeedPerSecondOff));
    const step = this.rate / sampleRate * speed;
    let i = 0;
    if (this.playing) {
      for (; i < n; ++i) {
        if (this.write - this.read < 2) {
          this.playing = false;
          ++this.stats.underruns;
          this.cushion = Math.min(kMaxCushionSeconds, this.cushion + kCushionStepSeconds);
          break;
        }
        const a = this.read % kCapacity;
        const b = (this.read + 1) % kCapacity;
        const l = this.left[a] + (this.left[b] - this.left[a]) * this.phase;
        const r = this.right[a] + (this.right[b] - this.right[a]) * this.phase;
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
    if (this.sinceReport >= kStatsFrames) {
      this.sinceReport = 0;
      this.port.postMessage({...this.stats, buffered: (this.write - this.read) / this.rate,
                             cushion: this.cushion});
    }
    return true;
  }
}

registerProcessor('card-output', CardOutput);
