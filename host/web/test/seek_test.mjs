// Seeking on the page, in headless chromium: with the X-ray view open and the machine paused,
// the seek buttons and keys (a frame back and forth, 5 s back and ahead, the start) and a
// click on the timeline each show the frame a straight run shows at that moment, by its
// number and fingerprint against vecballs-headless --hash for the same seed and answers; a
// seek while the show plays plays on from there, its frames the straight run's; each seek
// cuts the worklet's sound once.
//   node seek_test.mjs SITE_DIR NATIVE_BIN_DIR
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import path from 'node:path';
import {fingerprint, launch, serve, waitFor as waitUntil} from './browser.mjs';

const site = path.resolve(process.argv[2] || 'build/web');
const native = path.resolve(process.argv[3] || 'build/release/bin');
const kSeed = 3;
const kAnswers = 'n,y,7';
const kStride = 5e9;  // a 5 s seek, in ns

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

// The straight run's frames by number: {time, hash}.
function straightFrames(seconds) {
  const run = spawnSync(path.join(native, 'vecballs-headless'),
      ['--hash', '--seed', String(kSeed), '--answers', kAnswers, '--limit', String(seconds)],
      {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 64 << 20});
  assert.equal(run.status, 124, 'vecballs-headless --hash');
  const frames = [];
  for (const line of run.stdout.split('\n')) {
    const m = /^frame (\d+) (\d+) ([0-9a-f]{16})$/.exec(line);
    if (m) frames[Number(m[1])] = {time: Number(m[2]), hash: m[3]};
  }
  return frames;
}

// The straight run's first frame at or after moment t (ns).
function firstAt(frames, t) {
  for (let n = 1; n < frames.length; ++n) if (frames[n] && frames[n].time >= t) return n;
  return -1;
}

function look(page) {
  return page.evaluate(() => ({
    framesShown: window.vecballs.framesShown,
    mode: window.vecballs.mode,
    number: window.vecballs.newestNumber(),
    xray: {...window.vecballsXray.info},
    cuts: window.vecballs.audio ? window.vecballs.audio.cuts : null,
    errors: window.vecballs.errors,
  }));
}

function waitFor(page, what, predicate, seconds) {
  return waitUntil(what, () => look(page), predicate, seconds);
}

// The newest frame's number and fingerprint.
async function newest(page) {
  const {number, rgba} = await page.evaluate(() => ({
    number: window.vecballs.newestNumber(),
    rgba: Array.from(window.vecballs.newestPicture()),
  }));
  return {number, hash: fingerprint(rgba)};
}

test('the seek controls and the timeline show the straight run\'s frames', async () => {
  const page = await chromium.browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.setViewport({width: 1280, height: 800});
  await page.goto(server.origin + `/?answers=${kAnswers}&seed=${kSeed}`, {waitUntil: 'load'});
  await waitFor(page, 'the show proper', (s) => s.mode !== 3 && s.framesShown > 600, 60);
  await page.click('#xray-button');
  await waitFor(page, 'the view', (s) => s.xray.open && s.xray.pictures > 2, 10);
  await page.click('#xray-pause');
  await waitFor(page, 'the pause', (s) => s.xray.paused, 5);
  await new Promise((r) => setTimeout(r, 500));
  const held = await look(page);
  const n = held.number;
  const frames = straightFrames(Math.ceil(n / 59) + 20);
  assert.ok(frames[n], 'the straight run reaches frame ' + n);

  // seek(ACTION, WHAT): one more frame, the one a straight run has at that number.
  let shown = held.framesShown;
  let cuts = 0;
  async function seek(what, action, wanted) {
    await action();
    const seen = await waitFor(page, what + ' to show a frame',
                               (s) => s.framesShown > shown && s.xray.seekMs !== null, 30);
    await new Promise((r) => setTimeout(r, 300));
    const after = await look(page);
    assert.equal(after.framesShown, shown + 1, what + ': one frame, held there');
    shown = after.framesShown;
    ++cuts;
    const want = typeof wanted === 'function' ? wanted(after) : wanted;
    const got = await newest(page);
    assert.equal(got.number, want, what + ': frame ' + got.number + ', not ' + want);
    assert.equal(got.hash, frames[want].hash, what + ': the picture of frame ' + want);
    await page.evaluate(() => { window.vecballsXray.info.seekMs = null; });
    return seen;
  }
  const click = (id) => () => page.click(id);
  const key = (code, shift) => async () => {
    if (shift) await page.keyboard.down('Shift');
    await page.keyboard.press(code);
    if (shift) await page.keyboard.up('Shift');
  };
  await seek('a frame back (the button)', click('#xray-frame-back'), n - 1);
  await seek('a frame back (Left)', key('ArrowLeft'), n - 2);
  await seek('a frame ahead (the button)', click('#xray-frame-forward'), n - 1);
  await seek('5 s back (Shift+Left)', key('ArrowLeft', true),
             firstAt(frames, frames[n - 1].time - kStride));
  await seek('the start (the button)', click('#xray-start'), 1);
  await seek('5 s ahead (the button)', click('#xray-forward'), firstAt(frames, frames[1].time + kStride));
  await seek('the start (Home)', key('Home'), 1);
  await seek('5 s ahead (Shift+Right)', key('ArrowRight', true),
             firstAt(frames, frames[1].time + kStride));

  // The middle of the timeline: the moment at that share of the run so far (frame n).
  const view = await page.evaluate(() => {
    const r = document.getElementById('xray').getBoundingClientRect();
    const source = window.vecballsXray.source;
    return {left: r.left, top: r.top, width: r.width, height: r.height,
      w: source.width, h: source.height, timeline: window.vecballsXray.info.timeline};
  });
  const [tx, ty, tw, th] = view.timeline;
  const end = frames[n].time;
  await seek('a click on the timeline', () => page.mouse.click(
      view.left + (tx + tw / 2) * view.width / view.w,
      view.top + (ty + th * 3 / 4) * view.height / view.h), (s) => {
    const x = s.xray.lastSeek - 1000;
    const share = Math.min(1, Math.max(0, (x - tx) / (tw - 1)));
    return firstAt(frames, Math.floor(share * end + 0.5));
  });

  // 5 s back while the show plays: it plays on from there, as the straight run.
  await page.click('#xray-pause');
  await waitFor(page, 'the show to go on', (s) => !s.xray.paused && s.framesShown > shown + 60, 10);
  const before = (await newest(page)).number;
  await page.click('#xray-back');
  ++cuts;
  const seen = await waitFor(page, 'the show to go on after the seek',
                             (s) => s.number < before && s.framesShown > shown + 180, 20);
  const got = await newest(page);
  assert.equal(got.hash, frames[got.number].hash, 'frame ' + got.number + ' after the seek');
  if (seen.cuts !== null) assert.equal(seen.cuts, cuts, 'the worklet cut the sound at each seek');
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(problems, []);
  console.log(`paused at frame ${n}; ${cuts} seeks, each the straight run's frame; the ` +
              `worklet's cuts ${seen.cuts}`);
});
