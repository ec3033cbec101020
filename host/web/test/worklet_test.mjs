// The page's sound worklet (page/vecballs-audio.js) outside a browser: a sine as the card
// plays it, through the worklet at the output rates the page may get (the card's own, where
// the browser takes it, and 48000 Hz where it does not), in the card's 5 ms pieces as they
// come due. What the worklet adds (images above the card's band, anything apart from the
// tone) must stay at least 60 dB below the tone, as the native front end's resampler does.
// Then a stereo card with one side silent, in pieces of every length from 1 to 97 bytes: the
// silent side stays silent and every byte the card played is counted in a frame. Then a
// seek's cut: the sound fades out and in with no click, the pairs kept.
//   node worklet_test.mjs PAGE_DIR
import {test} from 'node:test';
import assert from 'node:assert/strict';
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
        this.port = {postMessage: (m) => { this.report = m; }, onmessage: null};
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
      worklet.push({samples, rate: cardRate, channels: 1, at: fed});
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

test('a tone through the worklet: its additions at least 60 dB below it', () => {
  for (const [tone, outputRate] of [[1000, 8000], [3000, 8000], [1000, 48000], [3000, 48000],
                                    [3000, 44100]]) {
    const db = measure(tone, outputRate);
    console.log(`${tone} Hz to ${outputRate} Hz: the worklet's additions ${db.toFixed(1)} dB ` +
                'against the tone');
    assert.ok(db <= -60, `${tone} Hz to ${outputRate} Hz: ${db.toFixed(1)} dB`);
  }
});

// A stereo card (the Pro's 7937 pairs a second, the page's output at that rate) playing a
// tone on one side only, handed over as pieces of 1, 2, ..., 97, 1, 2, ... bytes, so that
// pairs split at either byte. `gap` leaves out the piece of that number (sound the page never
// delivered); `rerun` starts the stream again at the piece of that number (a new run).
function oneSided({side, gap = -1, rerun = -1}) {
  const cardRate = 7937;
  const worklet = makeProcessor(cardRate);
  const byteAt = (k) => (k % 2 === side ? 0.9 * Math.sin(2 * Math.PI * 440 * (k >> 1) / cardRate) : 0);
  const kPieces = 2 * 97 * 6;  // about 3.6 s; an even number of bytes in all
  let card = 0;  // the card's bytes played
  let at = 0;    // the stream's byte the next piece starts at
  let pieces = 0;
  const feedUntil = (frames) => {
    while (pieces < kPieces && card < 2 * frames) {
      const size = pieces % 97 + 1;
      if (pieces === rerun) at = 0;
      const samples = new Float32Array(size);
      for (let i = 0; i < size; ++i) samples[i] = byteAt(at + i);
      if (pieces !== gap) worklet.push({samples, rate: cardRate, channels: 2, at});
      at += size;
      card += size;
      ++pieces;
    }
  };
  const block = 128;
  const left = new Float32Array(block);
  const right = new Float32Array(block);
  const outputs = [left, right];
  let produced = 0;
  let toneSquares = 0;
  let loudestSilent = 0;
  feedUntil(cardRate * 0.05);
  while (pieces < kPieces) {
    feedUntil(cardRate * 0.05 + produced + block);
    worklet.process([], [outputs]);
    for (let i = 0; i < block; ++i) {
      toneSquares += outputs[side][i] * outputs[side][i];
      loudestSilent = Math.max(loudestSilent, Math.abs(outputs[1 - side][i]));
    }
    produced += block;
  }
  // The figures the next report would carry; the stream's last frame may wait for its right
  // byte.
  return {card, waiting: at % 2, stats: worklet.stats, toneRms: Math.sqrt(toneSquares / produced), loudestSilent};
}

test('a one-sided stereo card in pieces of every length: the other side silent, every byte counted', () => {
  const cases = [
    {name: 'left only', side: 0, lost: 0, unpaired: 0},
    {name: 'right only', side: 1, lost: 0, unpaired: 0},
    // Piece 36: 37 bytes from byte 666 on; the frame it cuts at its end loses its left byte.
    {name: 'left only, 37 bytes never delivered', side: 0, gap: 36, lost: 37, unpaired: 1},
    // Piece 37: 38 bytes from byte 703 on, cutting a frame at either end.
    {name: 'right only, 38 bytes never delivered', side: 1, gap: 37, lost: 38, unpaired: 2},
    // Piece 97 starts at an odd byte (1 + ... + 97 is odd): the old stream's last byte waits
    // for a pair it never gets.
    {name: 'right only, a new run after an odd count', side: 1, rerun: 97, lost: 0, unpaired: 1},
  ];
  for (const c of cases) {
    const {card, waiting, stats, toneRms, loudestSilent} = oneSided(c);
    console.log(`${c.name}: ${card} bytes played, ${stats.received} frames, tone RMS ` +
                `${toneRms.toFixed(3)}, silent side at most ${loudestSilent}`);
    assert.equal(loudestSilent, 0, c.name + ': the silent side plays');
    assert.ok(toneRms > 0.5, c.name + ': the tone side plays ' + toneRms);
    assert.equal(stats.lost, c.lost, c.name + ': bytes never delivered');
    assert.equal(stats.unpaired, c.unpaired, c.name + ': bytes without their pair');
    assert.equal(stats.bytes, card - c.lost, c.name + ': bytes received');
    assert.equal(2 * stats.received + stats.unpaired + stats.lost + waiting, card,
                 c.name + ': every byte in a frame');
    assert.equal(stats.underruns, 0, c.name);
    assert.equal(stats.dropped, 0, c.name);
  }
});

// A seek cuts the sound: a card playing a level of 0.9 is cut and goes on at -0.9 from
// another place of its stream, once from a byte that starts a frame and once from one that
// ends one (a stereo card with one side silent). What is held fades out and the new sound in:
// no step between two output samples is a click, the sound plays on without running dry,
// and the silent side stays silent.
test('a cut fades the sound out and the next in, keeping the stereo pairs', () => {
  const cardRate = 8000;
  for (const [channels, jumpTo] of [[1, 5000], [2, 5000], [2, 5001]]) {
    const name = `${channels} channels, on from byte ${jumpTo}`;
    const worklet = makeProcessor(cardRate);
    const block = 128;
    const left = new Float32Array(block);
    const right = new Float32Array(block);
    let at = 0;
    let level = 0.9;
    // Bytes of the stream from `from`: the level on the left (even) bytes, silence on the
    // right ones.
    const feed = (bytes) => {
      const samples = new Float32Array(bytes);
      for (let i = 0; i < bytes; ++i) samples[i] = channels === 1 || (at + i) % 2 === 0 ? level : 0;
      worklet.push({samples, rate: cardRate, channels, at});
      at += bytes;
    };
    const out = [];
    let loudestRight = 0;
    const run = (seconds) => {
      for (let t = 0; t < seconds * cardRate / block; ++t) {
        feed(block * channels + (t % 3) - 1);  // pieces that split pairs now and then
        worklet.process([], [[left, right]]);
        out.push(...left);
        if (channels === 2) for (const r of right) loudestRight = Math.max(loudestRight, Math.abs(r));
      }
    };
    feed(Math.round(0.06 * cardRate) * channels);
    run(0.3);
    const before = out.length;
    worklet.cut();
    assert.ok(worklet.write - worklet.read <= Math.ceil(cardRate * (worklet.cushion + 0.005)),
              name + ': the cut leaves the cushion and the fade');
    at = jumpTo;
    level = -0.9;
    run(0.3);
    // From a while before the cut (the sound's own start rises from silence unfaded).
    let step = 0;
    for (let i = before - block; i < out.length; ++i) {
      step = Math.max(step, Math.abs(out[i] - out[i - 1]));
    }
    console.log(`${name}: the largest step between two samples ${step.toFixed(4)}`);
    assert.ok(step < 0.05, name + ': a step of ' + step);
    assert.ok(out[before - 1] > 0.85, name + ': the sound before the cut plays');
    assert.ok(out[out.length - 1] < -0.85, name + ': the sound after the cut plays');
    assert.equal(worklet.stats.underruns, 0, name + ': the sound never runs dry');
    assert.equal(worklet.stats.cuts, 1, name);
    assert.equal(loudestRight, 0, name + ': the silent side stays silent');
  }
});
