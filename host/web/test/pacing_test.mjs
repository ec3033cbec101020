// The page's refresh meter (page/vecballs-pacing.js) on synthetic animation frames: the
// moments of a display's refreshes as browsers give them, rounded to 0.1 ms, some with
// jitter, some with refreshes the page missed, one display after another. The estimate must
// be within 0.05% of the display's rate (the median interval, 16.7 ms for 60 Hz, reads 59.88).
//   node pacing_test.mjs PAGE_DIR
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {createRequire} from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);
const {createRefreshMeter} = require(path.resolve(process.argv[2], 'vecballs-pacing.js'));

// A deterministic share in [-1, 1] for refresh k.
function noise(k) {
  let x = (k + 1) * 2654435761 >>> 0;
  x ^= x >>> 15;
  x = Math.imul(x, 2246822519) >>> 0;
  x ^= x >>> 13;
  return (x >>> 0) / 0xFFFFFFFF * 2 - 1;
}

// Feeds the animation frames of `displays` ([{hz, seconds}], one after the other) to a
// meter; `look(meter, t, hz)` is called after each frame, at t seconds into that display.
function run({displays, jitterMs = 0, missEvery = 0}, look) {
  const meter = createRefreshMeter();
  let start = 0;
  let last = null;
  let k = 0;
  for (const {hz, seconds} of displays) {
    const period = 1000 / hz;
    const count = Math.round(seconds * hz);
    for (let i = 0; i < count; ++i, ++k) {
      if (missEvery && k % missEvery === missEvery - 1) continue;
      const now = Math.round((start + i * period + jitterMs * noise(k)) * 10) / 10;
      if (last !== null) meter.add(now - last);
      last = now;
      look(meter, i / hz, hz);
    }
    start += count * period;
  }
  return meter;
}

test('the refresh within 0.05% of the display\'s from the first look on', () => {
  const cases = [
    {name: '60 Hz', displays: [{hz: 60, seconds: 10}]},
    {name: '59.94 Hz', displays: [{hz: 60000 / 1001, seconds: 10}]},
    {name: '75 Hz', displays: [{hz: 75, seconds: 10}]},
    {name: '120 Hz', displays: [{hz: 120, seconds: 10}]},
    {name: '144 Hz', displays: [{hz: 144, seconds: 10}]},
    {name: '60 Hz, every 23rd refresh missed', displays: [{hz: 60, seconds: 10}], missEvery: 23},
    // A busy machine: the browser misses many refreshes, the display is the same.
    {name: '60 Hz, every 4th refresh missed', displays: [{hz: 60, seconds: 10}], missEvery: 4},
    {name: '60 Hz, then another display at 75 Hz', displays: [{hz: 60, seconds: 5}, {hz: 75, seconds: 5}]},
    {name: '75 Hz, then another display at 60 Hz', displays: [{hz: 75, seconds: 5}, {hz: 60, seconds: 5}]},
  ];
  for (const c of cases) {
    let worst = 0;
    let settledAt = null;
    const meter = run(c, (meter, t, hz) => {
      if (!meter.settled()) return;
      settledAt ??= t;
      // From 1 s into a display on, once the meter has looked at its frames.
      if (t >= 1) worst = Math.max(worst, Math.abs(meter.hz() / hz - 1));
    });
    const last = c.displays[c.displays.length - 1].hz;
    console.log(`${c.name}: ${meter.hz().toFixed(4)} Hz, at worst ${(100 * worst).toFixed(4)}% off ` +
                `from 1 s on, settled after ${settledAt.toFixed(2)} s`);
    assert.ok(worst < 0.0005, c.name + ': ' + (100 * worst).toFixed(4) + '% off');
    assert.ok(Math.abs(meter.hz() / last - 1) < 0.0005, c.name + ': ends at ' + meter.hz());
    assert.ok(settledAt < 0.75, c.name + ': settled after ' + settledAt + ' s');
  }
});

test('jittered frames: within 0.05% once the span is long', () => {
  for (const hz of [60, 75, 144]) {
    const meter = run({displays: [{hz, seconds: 12}], jitterMs: 0.5}, () => {});
    console.log(`${hz} Hz with 0.5 ms of jitter: ${meter.hz().toFixed(4)} Hz after 12 s`);
    assert.ok(Math.abs(meter.hz() / hz - 1) < 0.0005, hz + ' Hz: ' + meter.hz());
    assert.ok(meter.settled());
  }
});

test('after a gap the refresh is measured again before it is settled; irregular frames never settle', () => {
  const meter = createRefreshMeter();
  let k = 0;
  let last = 0;
  const frames = (n) => {
    for (let i = 0; i < n; ++i) {
      const now = Math.round(++k * 10000 / 60) / 10;
      meter.add(now - last);
      last = now;
    }
  };
  frames(120);
  assert.ok(meter.settled());
  meter.gap();
  k += 60;  // a second without frames
  last = Math.round(k * 10000 / 60) / 10;
  frames(29);
  assert.ok(!meter.settled(), 'settled 29 frames after a gap');
  frames(1);
  assert.ok(meter.settled(), 'not settled 30 frames after a gap');
  assert.ok(Math.abs(meter.hz() / 60 - 1) < 0.0005, 'the same display keeps its span: ' + meter.hz());
  const irregular = createRefreshMeter();
  for (let i = 0; i < 300; ++i) irregular.add(i % 3 === 0 ? 9 : 21);
  assert.ok(!irregular.settled(), 'irregular frames settled at ' + irregular.hz());
});
