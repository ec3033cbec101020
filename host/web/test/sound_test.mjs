// The page's sound in headless chromium, heard where it leaves the page: the test serves a
// module of its own for the show's music (one looped tone on one channel) and records what
// the page's worklet puts out with a recording worklet of its own, connected beside the
// speakers. A card playing on its left side only must be heard on the left only, the right
// on the right, and every byte the program handed the page must reach the worklet. Hiding
// the tab (another one brought to the front) and showing it again must not dry the sound.
// Only the machine may: a stop is allowed for each time the page's thread did not run for
// 40 ms (a loaded machine), which the test sees from a timer of its own in the page.
//   node sound_test.mjs SITE_DIR
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {launch, serve} from './browser.mjs';

const site = path.resolve(process.argv[2] || 'build/web');

let server;
let chromium;

before(async () => {
  server = await serve(site);
  chromium = await launch();
});

after(async () => {
  if (chromium) await chromium.close();
  if (server) server.close();
});

// A four-channel module that holds one looped tone (about 260 Hz) on channel 1 or 2: the
// left or the right byte of the Pro's stereo pairs.
function toneModule(channel) {
  const kLoop = 32;
  const header = Buffer.alloc(1084);
  header.write('one side', 0, 'latin1');
  for (let i = 0; i < 31; ++i) header.writeUInt16BE(1, 20 + i * 30 + 28);  // no loop
  header.write('tone', 20, 'latin1');
  header.writeUInt16BE(kLoop / 2, 20 + 22);  // length in words
  header[20 + 25] = 64;                      // volume
  header.writeUInt16BE(kLoop / 2, 20 + 28);  // the whole sample looped
  header[950] = 1;                           // one position: pattern 0
  header.write('M.K.', 1080, 'latin1');
  const pattern = Buffer.alloc(1024);
  const cell = 4 * (channel - 1);            // row 0: sample 1 at period 428
  pattern[cell] = 428 >> 8;
  pattern[cell + 1] = 428 & 0xFF;
  pattern[cell + 2] = 0x10;
  const sample = Buffer.alloc(kLoop);
  for (let i = 0; i < kLoop; ++i) sample.writeInt8(Math.round(100 * Math.sin(2 * Math.PI * i / kLoop)), i);
  return Buffer.concat([header, pattern, sample]);
}

// Runs in the page before its scripts: keeps the node the page connects to its speakers,
// the tab's visibility changes and the times the page's thread was away.
function watchPage() {
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (this instanceof AudioWorkletNode && target instanceof AudioDestinationNode) {
      window.testCardOutput = this;
    }
    return connect.call(this, target, ...rest);
  };
  // Each change with the moment of the sound's clock it came at.
  window.testVisibility = [];
  document.addEventListener('visibilitychange', () => window.testVisibility.push(
      document.visibilityState + ' at ' +
      (window.testCardOutput ? window.testCardOutput.context.currentTime.toFixed(3) : '?')));
  window.testAway = [];
  let last = performance.now();
  setInterval(() => {
    const now = performance.now();
    if (now - last >= 40) window.testAway.push(Math.round(now - last) + ' ms to ' + Math.round(now));
    last = now;
  }, 5);
}

// The recording worklet: per channel the sum of squares of what it hears, the frames, and
// the times the sound stopped dead (both channels exactly 0, after it had begun: the page's
// worklet gives exact silence only while it waits for sound, and never in the tone).
const kRecorder = `
class TestRecorder extends AudioWorkletProcessor {
  constructor() {
    super();
    this.figures = {frames: 0, squares: [0, 0], dry: 0};
    this.silent = 0;
    this.sounding = false;
    this.sincePost = 0;
  }
  process(inputs) {
    const input = inputs[0];
    if (!input || input.length < 2) return true;
    const [l, r] = input;
    const f = this.figures;
    for (let i = 0; i < l.length; ++i) {
      f.squares[0] += l[i] * l[i];
      f.squares[1] += r[i] * r[i];
      if (l[i] !== 0 || r[i] !== 0) {
        this.sounding = true;
        this.silent = 0;
      } else if (this.sounding && ++this.silent === 1) {
        ++f.dry;
      }
    }
    f.frames += l.length;
    this.sincePost += l.length;
    if (this.sincePost >= 0.05 * sampleRate) {
      this.sincePost = 0;
      this.port.postMessage(f);
    }
    return true;
  }
}
registerProcessor('test-recorder', TestRecorder);
`;

async function open(query, music) {
  const page = await chromium.browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (new URL(request.url()).pathname === '/vecballs.MOD') {
      request.respond({status: 200, contentType: 'application/octet-stream', body: music});
    } else {
      request.continue();
    }
  });
  await page.evaluateOnNewDocument(watchPage);
  await page.setViewport({width: 1024, height: 820});
  await page.goto(server.origin + '/' + query, {waitUntil: 'load'});
  await page.click('#monitor');  // the gesture that starts the sound
  return {page, problems};
}

function look(page) {
  return page.evaluate(() => ({
    mode: window.vecballs.mode,
    ended: window.vecballs.ended,
    errors: window.vecballs.errors,
    framesShown: window.vecballs.framesShown,
    audio: window.vecballs.audio,
    audioState: window.vecballs.audioState,
    audioRate: window.vecballs.audioRate,
    soundBytes: window.vecballs.soundBytes,
    locked: window.vecballs.pacing.locked,
    visibility: document.visibilityState,
    recorded: window.testRecorder ? window.testRecorder.figures : null,
    away: window.testAway.length,
  }));
}

async function waitFor(page, what, predicate, seconds) {
  const end = Date.now() + seconds * 1000;
  let seen;
  while (Date.now() < end) {
    seen = await look(page);
    if (predicate(seen)) return seen;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail('waited ' + seconds + ' s for ' + what + '; the page shows ' + JSON.stringify(seen));
}

// The recording worklet on the page's card output, from now on.
async function record(page) {
  await page.evaluate(async (source) => {
    const node = window.testCardOutput;
    const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
    await node.context.audioWorklet.addModule(url);
    const recorder = new AudioWorkletNode(node.context, 'test-recorder', {
      numberOfInputs: 1, numberOfOutputs: 0,
      channelCount: 2, channelCountMode: 'explicit', channelInterpretation: 'discrete',
    });
    window.testRecorder = {figures: null, node: recorder};
    recorder.port.onmessage = (e) => { window.testRecorder.figures = e.data; };
    node.connect(recorder);
  }, kRecorder);
  return (await waitFor(page, 'the recording to start', (s) => s.recorded !== null, 10)).recorded;
}

function heard(from, to) {
  const frames = to.frames - from.frames;
  return {frames, power: [0, 1].map((c) => (to.squares[c] - from.squares[c]) / frames),
          dry: to.dry - from.dry};
}

// The page's thread away for 40 ms or more between two looks.
async function away(page, from, to) {
  return page.evaluate((a, b) => window.testAway.slice(a, b), from.away, to.away);
}

test('a card playing on one side is heard on that side only, and every byte reaches the worklet', async () => {
  for (const side of ['left', 'right']) {
    const c = side === 'left' ? 0 : 1;
    // The scripted Esc ends the show soon after the recording: the counts are taken at rest.
    const {page, problems} = await open('?answers=n,y,7&seed=1&keys=11:esc', toneModule(c + 1));
    const playing = await waitFor(page, 'the tone in the worklet',
        (s) => s.audioState === 'running' && s.audio && s.audio.nonSilent > 4000, 30);
    const start = await look(page);
    const from = await record(page);
    const rate = playing.audioRate;
    const end = await waitFor(page, '2 s of recording',
        (s) => s.recorded.frames - from.frames >= 2 * rate, 20);
    const h = heard(from, end.recorded);
    const gone = await away(page, start, end);
    console.log(`${side}-only card: ${h.frames} frames at ${rate} Hz, mean square left ` +
                `${h.power[0].toExponential(3)}, right ${h.power[1].toExponential(3)}, ` +
                `${h.dry} stops, the page away ${gone.length} times`);
    assert.ok(h.power[c] > 0.02, side + ': the tone is not heard: ' + JSON.stringify(h));
    assert.equal(h.power[1 - c], 0, side + ': the other side is heard: ' + JSON.stringify(h));
    assert.ok(h.dry <= gone.length, side + ': the sound stopped ' + h.dry + ' times, the page ' +
              'away ' + JSON.stringify(gone));

    // The program's count of the card's bytes, handed to the page, against the worklet's.
    await waitFor(page, 'the program to end', (s) => s.ended !== null, 30);
    const done = await waitFor(page, 'the worklet to have the last of the sound',
        (s) => s.audio.bytes === s.soundBytes, 10);
    const a = done.audio;
    console.log(`${side}-only card: ${done.soundBytes} bytes handed over, the worklet ` +
                `${a.bytes} bytes, ${a.received} frames, ${a.unpaired} unpaired, ${a.lost} lost`);
    assert.equal(done.ended, 0);
    assert.equal(a.lost, 0, side + ': bytes never delivered');
    assert.equal(a.unpaired, 0, side + ': bytes without their pair');
    assert.ok([0, 1].includes(a.bytes - 2 * a.received), side + ': bytes not in a frame: ' +
              (a.bytes - 2 * a.received));
    assert.deepEqual(done.errors, []);
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test('hiding the tab and showing it again: the sound never dries, the lock comes back', async () => {
  const {page, problems} = await open('?answers=n,y,7&seed=1', toneModule(1));
  await waitFor(page, 'the show locked with the tone playing', (s) => s.mode !== 3 && s.locked &&
      s.audio && s.audio.nonSilent > 3 * s.audioRate, 40);
  const from = await record(page);
  const start = await look(page);
  const before = start.audio;
  const other = await chromium.browser.newPage();
  const kCycles = 3;
  // The sound queue's lowest fill over each report from the first hide on.
  let low = Infinity;
  const watch = async (seconds) => {
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end) {
      low = Math.min(low, (await look(page)).audio.fillLow);
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  for (let i = 0; i < kCycles; ++i) {
    await other.bringToFront();
    await waitFor(page, 'the tab hidden', (s) => s.visibility === 'hidden', 10);
    await watch(1.5);
    await page.bringToFront();
    await waitFor(page, 'the tab shown and locked', (s) => s.visibility === 'visible' && s.locked, 10);
    await watch(1.5);
  }
  const seen = await look(page);
  const h = heard(from, seen.recorded);
  const a = seen.audio;
  const changes = await page.evaluate(() => window.testVisibility);
  const gone = await away(page, start, seen);
  console.log(`${kCycles} hides: ${h.frames} frames recorded, ${h.dry} stops heard; the worklet ` +
              `dry ${a.underruns - before.underruns} times, its queue ` +
              [a.fillMin, a.fillMean, a.fillMax].map((s) => (1000 * s).toFixed(1)).join(' / ') +
              ' ms (over the hides at least ' + (1000 * low).toFixed(1) + ' ms), cushion ' +
              (1000 * a.cushion).toFixed(0) + ' ms; the page away ' + gone.length + ' times');
  assert.equal(changes.length, 2 * kCycles, 'visibility changes: ' + JSON.stringify(changes));
  // The recording and the worklet count the same stops.
  const why = '; last at ' + a.dryAt + ' s; the tab ' + changes.join(', ') + '; the page away ' +
      JSON.stringify(gone);
  assert.equal(h.dry, a.underruns - before.underruns, 'stops heard and counted' + why);
  assert.ok(h.dry <= gone.length, 'the sound stopped ' + h.dry + ' times' + why);
  assert.ok(h.power[0] > 0.02, 'the tone is not heard: ' + JSON.stringify(h));
  assert.deepEqual(problems, []);
  await other.close();
  await page.close();
});
