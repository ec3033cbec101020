// The X-ray view on the page, in headless chromium, on a desktop's screen and a phone's: the
// button opens it in sight (beside the picture where there is room, else below it, one
// panel at a time on a phone), wholly on the screen and off the picture; its canvas shows
// the palette and the pattern being played; P (or the Pause button) pauses the machine, N
// (Step) lets exactly one frame through, P resumes; none of these keys reaches the program,
// and Esc with the focus on the view ends the show, which the view then says.
//   node xray_test.mjs SITE_DIR [SCREENSHOT.png]
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {launch, serve, waitFor as waitUntil} from './browser.mjs';

const site = path.resolve(process.argv[2] || 'build/web');
const screenshotFile = process.argv[3] || '';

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

function look(page) {
  return page.evaluate(() => {
    const rect = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return {left: r.left, top: r.top, right: r.right, bottom: r.bottom};
    };
    return {
      mode: window.vecballs.mode,
      framesShown: window.vecballs.framesShown,
      ended: window.vecballs.ended,
      errors: window.vecballs.errors,
      xray: {...window.vecballsXray.info},
      boxShown: !document.getElementById('xray-box').hidden,
      note: document.getElementById('xray-note').hidden ? '' :
          document.getElementById('xray-note').textContent,
      view: rect('xray'),
      box: rect('xray-box'),
      picture: rect('screen'),
      screen: {width: window.innerWidth, height: window.innerHeight,
        scrollWidth: document.documentElement.scrollWidth},
      source: [window.vecballsXray.source.width, window.vecballsXray.source.height],
    };
  });
}

function waitFor(page, what, predicate, seconds) {
  return waitUntil(what, () => look(page), predicate, seconds);
}

// Within a pixel: the page lays boxes out on fractions of one.
const inside = (r, s) => r.left >= -1 && r.top >= -1 && r.right <= s.width + 1 &&
    r.bottom <= s.height + 1;
const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top ||
    b.bottom <= a.top;

// The view's whole area on the screen, apart from the show's picture.
function assertInSight(seen) {
  assert.ok(inside(seen.box, seen.screen), 'the view ' + JSON.stringify(seen.box) +
      ' lies on the screen ' + JSON.stringify(seen.screen));
  assert.ok(seen.view.right - seen.view.left > 100, 'the view has a size');
  assert.ok(apart(seen.view, seen.picture), 'the view ' + JSON.stringify(seen.view) +
      ' leaves the picture ' + JSON.stringify(seen.picture) + ' alone');
  assert.ok(seen.screen.scrollWidth <= seen.screen.width, 'nothing scrolls sideways');
}

// How many pixels of the view's own picture, inside panel `index`, pass `test`.
function countInPanel(page, index, test) {
  return page.evaluate((index, test) => {
    const source = window.vecballsXray.source;
    const [x, y, w, h] = window.vecballsXray.info.panels[index];
    const data = source.getContext('2d').getImageData(x, y, w, h).data;
    const pass = new Function('r', 'g', 'b', 'return ' + test);
    let n = 0;
    for (let i = 0; i < data.length; i += 4) n += pass(data[i], data[i + 1], data[i + 2]) ? 1 : 0;
    return n;
  }, index, test);
}

async function startShow(page) {
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(server.origin + '/?answers=n,y,7&seed=3', {waitUntil: 'load'});
  await waitFor(page, 'the show proper', (s) => s.mode !== 3 && s.framesShown > 500, 40);
  return problems;
}

// P (or its button) stops the machine at a retrace; N (Step): exactly one more frame each,
// also for two that come together.
async function pauseStepAndGoOn(page, press) {
  await press('pause');
  await waitFor(page, 'the pause', (s) => s.xray.paused, 5);
  await new Promise((r) => setTimeout(r, 500));
  const held = (await look(page)).framesShown;
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal((await look(page)).framesShown, held, 'no frame is shown while paused');
  for (let step = 1; step <= 3; ++step) {
    await press('step');
    await waitFor(page, 'step ' + step, (s) => s.framesShown >= held + step, 5);
  }
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal((await look(page)).framesShown, held + 3, 'three steps show three frames');
  // Two at once (well within the program's looks, 30 ms apart while paused): each its frame.
  await press('step');
  await press('step');
  await waitFor(page, 'two steps at once', (s) => s.framesShown >= held + 5, 5);
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal((await look(page)).framesShown, held + 5, 'two steps at once show two frames');
  await press('pause');
  await waitFor(page, 'the show to go on', (s) => !s.xray.paused && s.framesShown > held + 60, 10);
}

// Esc with the focus on the view: the show ends, and the view says so.
async function escapeFromTheView(page, problems) {
  await page.focus('#xray-box');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'xray-box');
  await page.keyboard.press('Escape');
  const seen = await waitFor(page, 'the program to end', (s) => s.ended !== null, 30);
  assert.equal(seen.ended, 0);
  assert.deepEqual(seen.errors, []);
  await waitFor(page, 'the view to say the run is over', (s) => /ended/.test(s.note), 5);
  assert.deepEqual(problems, []);
}

test('on a 1280x800 screen the view opens beside the picture; P, N, V, E; Esc ends', async () => {
  const page = await chromium.browser.newPage();
  await page.setViewport({width: 1280, height: 800});
  const problems = await startShow(page);

  await page.click('#xray-button');
  let seen = await waitFor(page, 'the view', (s) => s.xray.open && s.xray.pictures > 3, 10);
  assert.ok(seen.boxShown);
  assert.ok(seen.xray.beside, 'beside the picture');
  assert.ok(!seen.xray.onePanel, 'the whole view');
  assert.ok(seen.xray.scale >= 0.7, 'at ' + seen.xray.scale + ' of its size');
  assertInSight(seen);

  // The palette shows the four cycling ramps; the tracker highlights the row played.
  const ramps = {red: 'r > 100 && g < 40 && b < 40', yellow: 'r > 100 && g > 80 && b < 40',
    blue: 'b > 100 && r < 40 && g < 40', green: 'g > 60 && r < 40 && b < 40'};
  for (const [name, colour] of Object.entries(ramps)) {
    assert.ok(await countInPanel(page, 1, colour) > 400, 'the palette shows the ' + name + ' ramp');
  }
  assert.ok(await countInPanel(page, 5, 'r === 0x30 && g === 0x48 && b === 0x70') > 1000,
      'the played row is highlighted');
  if (screenshotFile) await page.screenshot({path: screenshotFile});

  await pauseStepAndGoOn(page, (what) => page.keyboard.press(what === 'pause' ? 'KeyP' : 'KeyN'));

  // V: one plane at a time; E: the sentences make the view taller, still in sight.
  await page.keyboard.press('KeyV');
  await waitFor(page, 'plane 0', (s) => s.xray.plane === 0, 5);
  const before = (await look(page)).source[1];
  await page.keyboard.press('KeyE');
  seen = await waitFor(page, 'Explain', (s) => s.xray.explain && s.source[1] > before, 5);
  assertInSight(seen);

  // F2 closes the view and gives the picture its room; again to open it.
  await page.keyboard.press('F2');
  seen = await waitFor(page, 'the view to close', (s) => !s.xray.open && !s.boxShown, 5);
  await page.keyboard.press('F2');
  seen = await waitFor(page, 'the view again', (s) => s.xray.open && s.boxShown, 5);
  await escapeFromTheView(page, problems);
  await page.close();
});

test('on a 412x915 touch screen the view shows a panel at a time below the picture', async () => {
  const page = await chromium.browser.newPage();
  await page.setViewport({width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true,
    hasTouch: true});
  const problems = await startShow(page);

  await page.tap('#xray-button');
  let seen = await waitFor(page, 'the view', (s) => s.xray.open && s.xray.pictures > 3, 10);
  assert.ok(!seen.xray.beside, 'below the picture');
  assert.ok(seen.xray.onePanel, 'one panel at a time');
  assertInSight(seen);
  // The next panel, and the one after, each in sight in turn.
  for (let turn = 1; turn <= 2; ++turn) {
    await page.tap('#xray-next');
    seen = await waitFor(page, 'panel ' + turn, (s) => s.xray.panel === turn, 5);
    await page.evaluate(() => document.getElementById('xray-box').scrollIntoView({block: 'nearest'}));
    assertInSight(await look(page));
  }

  await pauseStepAndGoOn(page, (what) => page.tap(what === 'pause' ? '#xray-pause' : '#xray-step'));

  // Turned sideways, the whole view fills the width.
  await page.setViewport({width: 915, height: 412, deviceScaleFactor: 2.625, isMobile: true,
    hasTouch: true});
  seen = await waitFor(page, 'the whole view', (s) => !s.xray.onePanel, 5);
  assert.ok(seen.view.right - seen.view.left >= 0.9 * (seen.screen.width - 12),
      'the view fills the width: ' + JSON.stringify(seen.view));
  await escapeFromTheView(page, problems);
  await page.close();
});
