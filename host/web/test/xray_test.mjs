// The X-ray view on the page, in headless chromium: the button opens it below the picture,
// its canvas shows the palette and the pattern being played, P pauses the machine, N lets
// exactly one frame through, P resumes, and none of these keys reaches the program.
//   node xray_test.mjs SITE_DIR [SCREENSHOT.png]
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {launch, serve, waitFor as waitUntil} from './browser.mjs';

const site = path.resolve(process.argv[2] || 'build/web');
const screenshotFile = process.argv[3] || '';
// The view's layout (host/xray/render.h): palette swatch i at (484 + 12 (i % 16) + 4,
// 20 + 12 (i / 16) + 4); the tracker's rows from y 474 + 2 * 11 + 4, 17 of them, the row
// played in the middle, highlighted in 0x304870.
const kSwatch = (i) => [484 + 12 * (i % 16) + 4, 20 + 12 * Math.floor(i / 16) + 4];
const kPlayedRowY = 474 + 2 * 11 + 4 + 8 * 11 + 3;
const kHighlight = [0x30, 0x48, 0x70];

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
  return page.evaluate(() => ({
    mode: window.vecballs.mode,
    framesShown: window.vecballs.framesShown,
    ended: window.vecballs.ended,
    errors: window.vecballs.errors,
    xray: {...window.vecballsXray.info},
    canvasShown: !document.getElementById('xray').hidden,
  }));
}

function waitFor(page, what, predicate, seconds) {
  return waitUntil(what, () => look(page), predicate, seconds);
}

// Pixels of the view's canvas at the given points, as [r, g, b].
function pixels(page, points) {
  return page.evaluate((points) => {
    const canvas = document.getElementById('xray');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return points.map(([x, y]) => {
      const i = 4 * (y * canvas.width + x);
      return [data[i], data[i + 1], data[i + 2]];
    });
  }, points);
}

test('the X-ray button opens the view; P pauses, N steps one frame, P resumes', async () => {
  const page = await chromium.browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.setViewport({width: 1024, height: 820});
  await page.goto(server.origin + '/?answers=n,y,7&seed=3', {waitUntil: 'load'});
  await waitFor(page, 'the show proper', (s) => s.mode !== 3 && s.framesShown > 500, 40);

  await page.click('#xray-button');
  let seen = await waitFor(page, 'the view', (s) => s.xray.open && s.xray.pictures > 3, 10);
  assert.ok(seen.canvasShown, 'the view\'s canvas is shown');
  const size = await page.evaluate(() => {
    const c = document.getElementById('xray');
    return [c.width, c.height, c.getBoundingClientRect().width];
  });
  assert.deepEqual(size.slice(0, 2), [968, 850]);
  assert.ok(size[2] <= 1024, 'the view fits the page\'s width: ' + size[2]);

  // The palette: the four cycling ramps' swatches in their colours, red, yellow, blue, green.
  const [red, yellow, blue, green, black] =
      await pixels(page, [kSwatch(110), kSwatch(130), kSwatch(150), kSwatch(170), kSwatch(0)]);
  assert.ok(red[0] > 100 && red[1] < 40 && red[2] < 40, 'red ramp: ' + red);
  assert.ok(yellow[0] > 100 && yellow[1] > 80 && yellow[2] < 40, 'yellow ramp: ' + yellow);
  assert.ok(blue[2] > 100 && blue[0] < 40 && blue[1] < 40, 'blue ramp: ' + blue);
  assert.ok(green[1] > 60 && green[0] < 40 && green[2] < 40, 'green ramp: ' + green);
  assert.deepEqual(black, [0, 0, 0], 'entry 0 is black');
  // The pattern: the row being played highlighted across the tracker.
  const [row] = await pixels(page, [[484 + 470, kPlayedRowY]]);
  assert.deepEqual(row, kHighlight, 'the played row is highlighted');
  if (screenshotFile) await page.screenshot({path: screenshotFile, fullPage: true});

  // P: the machine stops at a retrace; N: exactly one more frame each time.
  await page.keyboard.press('KeyP');
  seen = await waitFor(page, 'the pause', (s) => s.xray.paused, 5);
  await new Promise((r) => setTimeout(r, 500));
  const held = (await look(page)).framesShown;
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal((await look(page)).framesShown, held, 'no frame is shown while paused');
  for (let step = 1; step <= 3; ++step) {
    await page.keyboard.press('KeyN');
    await waitFor(page, 'step ' + step, (s) => s.framesShown >= held + step, 5);
  }
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal((await look(page)).framesShown, held + 3, 'three steps show three frames');
  await page.keyboard.press('KeyP');
  await waitFor(page, 'the show to go on', (s) => !s.xray.paused && s.framesShown > held + 60, 10);

  // F2 closes the view; the keys never reached the program, which still ends with Esc.
  await page.keyboard.press('F2');
  seen = await waitFor(page, 'the view to close', (s) => !s.xray.open, 5);
  assert.ok(!seen.canvasShown);
  await page.keyboard.press('Escape');
  seen = await waitFor(page, 'the program to end', (s) => s.ended !== null, 30);
  assert.equal(seen.ended, 0);
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(problems, []);
  await page.close();
});
