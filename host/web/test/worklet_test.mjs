// The page's sound worklet (page/vecballs-audio.js) outside a browser: a sine as the card
// plays it, through the worklet at the output rates the page may get (the card's own, where
// the browser takes it, and 48000 Hz where it does not), in the card's 5 ms pieces as they
// come due. What the worklet adds (images above the card's band, anything apart from the
// tone) must stay at least 60 dB below the tone, as the native front end's resampler does.
//   node worklet_test.mjs PAGE_DIR
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

const source = fs.readFileSync(path.join(process.argv[2], 'vecballs-audio.js'), 'utf8');

function makeProcessor(sampleRate) {
  let Processor = null;
  const context = {
    sampleRate, Math, Float32Array, Infinity,
    AudioWorkletProcessor: class {
      constructor() {
        this.port = {postMessage: () => {}, onmessage: null};
      }
    },
    registerProcessor: (name, type) => { Processor = type; },
  };
  vm.runInNewContext(source, context);
  return new Processor();
}

// In-place radix-2 FFT of re, im (length a power of two).
function fft(re, im) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; ++i) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let len = 2; len <= n; len <<= 1) {
    const angle = -2 * Math.PI / len;
    for (let i = 0; i < n; i += len) {
      for (let k = 0; k < len / 2; ++k) {
        const wr = Math.cos(angle * k);
        const wi = Math.sin(angle * k);
        const ar = re[i + k + len / 2];
        const ai = im[i + k + len / 2];
        const xr = ar * wr - ai * wi;
        const xi = ar * wi + ai * wr;
        re[i + k + len / 2] = re[i + k] - xr;
        im[i + k + len / 2] = im[i + k] - xi;
        re[i + k] += xr;
        im[i + k] += xi;
      }
    }
  }
}

// The worst of the worklet's additions against the tone, in dB: above the card's band at a
// faster output, anywhere apart from the tone at the card's own rate.
function measure(tone, outputRate) {
  const cardRate = 8000;
  const worklet = makeProcessor(outputRate);
  const size = 65536;
  const skip = Math.round(outputRate * 0.5);
  const out = new Float32Array(size + skip);
  let produced = 0;
  let fed = 0;
  let n = 0;
  const block = 128;
  const left = new Float32Array(block);
  const right = new Float32Array(block);
  // The card starts a cushion ahead, then hands over 40 frames each 5 ms of output time.
  const feedUntil = (frames) => {
    while (fed < frames) {
      const samples = new Float32Array(40);
      for (let i = 0; i < 40; ++i) samples[i] = 0.9 * Math.sin(2 * Math.PI * tone * n++ / cardRate);
      worklet.push({samples, rate: cardRate, channels: 1});
      fed += 40;
    }
  };
  feedUntil(cardRate * 0.04);
  while (produced < out.length) {
    feedUntil(cardRate * 0.04 + (produced + block) / outputRate * cardRate);
    worklet.process([], [[left, right]]);
    const take = Math.min(block, out.length - produced);
    out.set(left.subarray(0, take), produced);
    produced += take;
  }
  const re = new Float64Array(size);
  const im = new Float64Array(size);
  for (let i = 0; i < size; ++i) {
    // Blackman-Harris: side lobes below -92 dB.
    const t = 2 * Math.PI * i / size;
    const w = 0.35875 - 0.48829 * Math.cos(t) + 0.14128 * Math.cos(2 * t) - 0.01168 * Math.cos(3 * t);
    re[i] = out[skip + i] * w;
  }
  fft(re, im);
  const hz = (k) => k * outputRate / size;
  let peak = 0;
  let worst = 0;
  for (let k = 1; k < size / 2; ++k) {
    const power = re[k] * re[k] + im[k] * im[k];
    const f = hz(k);
    if (Math.abs(f - tone) < tone * 0.01 + 8 * outputRate / size) {
      peak = Math.max(peak, power);
    } else if (outputRate === cardRate || f > cardRate / 2) {
      worst = Math.max(worst, power);
    }
  }
  return 10 * Math.log10(worst / peak);
}

let failed = false;
for (const [tone, outputRate] of [[1000, 8000], [3000, 8000], [1000, 48000], [3000, 48000],
                                  [3000, 44100]]) {
  const db = measure(tone, outputRate);
  const ok = db <= -60;
  failed ||= !ok;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${tone} Hz to ${outputRate} Hz: ` +
              `the worklet's additions ${db.toFixed(1)} dB against the tone`);
}
process.exit(failed ? 1 : 0);
