// The page's frames against the browser's refresh, in headless chromium, counted twice: by
// the page (window.vecballs.pacing) and by this test, which looks at the canvas in an
// animation frame of its own after the page's. The test knows which program frame each
// picture is from the fingerprints vecballs-headless --hash prints for the same seed and
// answers (the real clock changes when frames come, never what they show).
//
// Locked, over 20 s of show: at most one program frame never drawn and one animation frame
// without a new picture, the worklet never dry, and the page's refresh within 0.05% of the
// rate the test measures from its own animation frames. A loaded machine may cost what the
// test sees it cost: a program frame for each refresh the browser missed, a dry worklet for
// each time the page's thread was away 40 ms. With ?lock=0, 10 s: whatever the page counts,
// its counts agree with the test's.
//   node lock_test.mjs SITE_DIR NATIVE_BIN_DIR
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import path from 'node:path';
import {fingerprint, launch, serve} from './browser.mjs';

const site = process.argv[2] || 'build/web';
const native = process.argv[3] || 'build/release/bin';
const kSeed = 1;
const kAnswers = 'n,y,7';

// Frame number -> fingerprint (FNV-1a 64 of each pixel's R, G, B), as vecballs-headless
// prints them.
function referenceFrames(seconds) {
  // It gives up at the limit, with 124.
  const run = spawnSync(path.join(native, 'vecballs-headless'),
      ['--hash', '--seed', String(kSeed), '--answers', kAnswers, '--limit', String(seconds)],
      {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 64 << 20});
  assert.equal(run.status, 124, 'vecballs-headless --hash');
  const frames = [];
  for (const line of run.stdout.split('\n')) {
    const m = /^frame (\d+) \d+ ([0-9a-f]{16})$/.exec(line);
    if (m) frames[Number(m[1])] = m[2];
  }
  return frames;
}

// In the page: for `frames` animation frames, after the page's own, a quick hash of the
// canvas (did the picture change?), the frame's time and the page's counts; the whole picture
// of the first and last `ends` frames, for their fingerprints. The looks start after as many
// frames again (the canvas's first reads cost the page a frame or two), and the pictures are
// encoded once the looks are over.
function watchCanvas(frames, ends) {
  return new Promise((resolve) => {
    const context = document.getElementById('screen').getContext('2d');
    const looks = [];
    const pictures = {};
    let warming = frames / 10;
    const look = (now) => {
      const data = context.getImageData(0, 0, 320, 240).data;
      if (warming > 0) {
        --warming;
        requestAnimationFrame(look);
        return;
      }
      const words = new Uint32Array(data.buffer);
      let h = 0x811c9dc5;
      for (let i = 0; i < words.length; ++i) h = Math.imul(h ^ words[i], 0x01000193);
      const p = window.vecballs.pacing;
      const a = window.vecballs.audio;
      looks.push({now, hash: h >>> 0, drawn: p.framesPresented, repeated: p.repeated,
                  never: p.neverPresented, refreshHz: p.refreshHz, locked: p.locked,
                  clockScale: p.clockScale, mode: window.vecballs.mode, dry: a.underruns,
                  fill: [a.fillLow, a.buffered, a.fillHigh], delay: window.vecballs.latencyMs});
      const j = looks.length - 1;
      if (j < ends || j >= frames - ends) pictures[j] = data;
      if (looks.length < frames) {
        requestAnimationFrame(look);
        return;
      }
      for (const [j, bytes] of Object.entries(pictures)) {
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) {
          text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        }
        pictures[j] = btoa(text);
      }
      resolve({looks, pictures});
    };
    requestAnimationFrame(look);
  });
}

// The display's rate from the test's own animation frames: their span over the refreshes in
// it, each interval the whole number of refreshes its median makes of it.
function measuredRate(looks) {
  const intervals = looks.slice(1).map((l, i) => l.now - looks[i].now);
  const median = intervals.slice().sort((a, b) => a - b)[Math.floor(intervals.length / 2)];
  const refreshes = intervals.reduce((n, d) => n + Math.max(1, Math.round(d / median)), 0);
  return 1000 * refreshes / (looks[looks.length - 1].now - looks[0].now);
}

// The page's counts between the first and the last look whose picture is one program frame
// alone, against the test's: the program frames in between (from the two frame numbers), the
// animation frames, and the pictures that changed.
function compare(watched, reference) {
  const {looks, pictures} = watched;
  const unique = new Map();  // fingerprint -> frame number, for fingerprints seen once
  const seen = new Set();
  reference.forEach((f, n) => {
    if (seen.has(f)) unique.delete(f);
    else unique.set(f, n);
    seen.add(f);
  });
  const frameOf = (j) => unique.get(fingerprint(Buffer.from(pictures[j], 'base64'))) ?? null;
  const indices = Object.keys(pictures).map(Number).sort((a, b) => a - b);
  const first = indices.find((j) => frameOf(j) !== null);
  const last = indices.reverse().find((j) => frameOf(j) !== null);
  assert.ok(first !== undefined && last !== undefined && last > first,
      'no picture of the page is one of the reference\'s frames alone');
  const [a, b] = [looks[first], looks[last]];
  const [fa, fb] = [frameOf(first), frameOf(last)];
  let changed = 0;
  for (let j = first + 1; j <= last; ++j) if (looks[j].hash !== looks[j - 1].hash) ++changed;
  // Program frames that show the same picture as the one before: drawn, they change nothing.
  let same = 0;
  for (let n = fa + 1; n <= fb; ++n) if (reference[n] === reference[n - 1]) ++same;
  return {
    page: {drawn: b.drawn - a.drawn, never: b.never - a.never, repeated: b.repeated - a.repeated},
    test: {programFrames: fb - fa, animationFrames: last - first, changed, same},
    frames: [fa, fb],
  };
}

async function run(chromium, server, reference, {query, seconds}) {
  const page = await chromium.browser.newPage();
  await page.setViewport({width: 1024, height: 820});
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(server.origin + '/' + query, {waitUntil: 'load'});
  await page.click('#monitor');  // the gesture that starts the sound
  const look = () => page.evaluate(() => ({
    pacing: {...window.vecballs.pacing},
    audio: window.vecballs.audio,
    latencyMs: window.vecballs.latencyMs,
    mode: window.vecballs.mode,
    framesShown: window.vecballs.framesShown,
  }));
  const lockOff = /lock=0/.test(query);
  const start = Date.now();
  let seen = await look();
  // Into the show, the lock taken and the sound playing for a while.
  while (!(seen.mode !== 3 && seen.framesShown > 180 && (lockOff || seen.pacing.locked) &&
           seen.audio && seen.audio.nonSilent > 8000)) {
    if (Date.now() - start > 60000) throw new Error('no show with sound: ' + JSON.stringify(seen));
    await new Promise((r) => setTimeout(r, 200));
    seen = await look();
  }
  const watched = await page.evaluate(watchCanvas, seconds * 60, 16);
  const {looks} = watched;
  const [first, last] = [looks[0], looks[looks.length - 1]];
  const c = compare(watched, reference);
  const rate = measuredRate(looks);
  // The browser's own misses: refreshes with no animation frame at all.
  const missed = looks.slice(1).reduce((n, l, i) =>
      n + Math.max(0, Math.round((l.now - looks[i].now) * rate / 1000) - 1), 0);
  const dry = last.dry - first.dry;
  // The page's thread away for 40 ms or more (a loaded machine): the sound may run dry.
  const away = looks.slice(1).filter((l, i) => l.now - looks[i].now >= 40).length;
  const fills = looks.map((l) => l.fill);
  const ms = (s) => (1000 * s).toFixed(1);
  console.log(query + ', ' + seconds + ' s, program frames ' + c.frames.join(' to ') + ': page ' +
      JSON.stringify(c.page) + ', test ' + JSON.stringify(c.test) + ', refreshes missed by ' +
      'the browser ' + missed + '; refresh ' + last.refreshHz.toFixed(3) + ' Hz, measured ' +
      rate.toFixed(3) + ' Hz; clock ' + last.clockScale.toFixed(5) + '; worklet dry ' + dry +
      ' (the page away ' + away + ' times)' +
      ', queue ' + ms(Math.min(...fills.map((f) => f[0]))) + ' / ' +
      ms(fills.reduce((sum, f) => sum + f[1], 0) / fills.length) + ' / ' +
      ms(Math.max(...fills.map((f) => f[2]))) + ' ms, delay ' +
      Math.min(...looks.map((l) => l.delay)).toFixed(1) + '-' +
      Math.max(...looks.map((l) => l.delay)).toFixed(1) + ' ms (the browser\'s own ' +
      (last.delay - 1000 * last.fill[1]).toFixed(1) + ' ms of it)');
  const {page: mine, test: theirs} = c;
  // Each program frame was drawn or never drawn; each animation frame drew one or none.
  assert.equal(mine.drawn + mine.never, theirs.programFrames, 'program frames');
  assert.ok(Math.abs(mine.drawn + mine.repeated - theirs.animationFrames) <= 1, 'animation frames');
  // A drawn frame changes the picture unless it shows what the frame before it did.
  assert.ok(mine.drawn >= theirs.changed && mine.drawn - theirs.changed <= theirs.same,
            'pictures drawn');
  assert.ok(looks.every((l) => l.mode !== 3), 'the show left its graphics mode');
  if (!lockOff) {
    assert.ok(looks.every((l) => l.locked), 'the lock was lost');
    // A refresh the browser missed (a busy machine) costs the program frame it would have
    // shown.
    assert.ok(mine.never <= 1 + missed, mine.never + ' program frames never drawn');
    assert.ok(mine.repeated <= 1, mine.repeated + ' animation frames without a new picture');
    assert.ok(Math.abs(last.refreshHz / rate - 1) < 0.0005,
              'the page\'s refresh ' + last.refreshHz + ' Hz against ' + rate + ' Hz');
    assert.ok(dry <= away, 'the worklet ran dry ' + dry + ' times');
  }
  assert.deepEqual(problems, []);
  await page.close();
}

const reference = referenceFrames(60);
const server = await serve(site);
const chromium = await launch();
let failed = false;
try {
  const base = '?answers=' + kAnswers + '&seed=' + kSeed;
  await run(chromium, server, reference, {query: base, seconds: 20});
  await run(chromium, server, reference, {query: base + '&lock=0', seconds: 10});
  console.log('PASS');
} catch (e) {
  console.log('FAIL: ' + e.message);
  failed = true;
} finally {
  await chromium.close();
  server.close();
}
process.exit(failed ? 1 : 0);
