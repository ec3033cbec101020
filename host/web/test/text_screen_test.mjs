// The page's text screen of the first question against the window's (its F12 picture, the
// VGA text mode's 720x400 dots): the same pixels, drawn on a canvas in the same font.
//   node text_screen_test.mjs SITE_DIR WINDOW.png
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {launch, serve} from './browser.mjs';

const site = path.resolve(process.argv[2] || 'build/web');
const windowPicture = process.argv[3];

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

test('the first question on the page is the window\'s picture, dot for dot', async () => {
  const page = await chromium.browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.setViewport({width: 1280, height: 800});
  await page.goto(server.origin + '/', {waitUntil: 'load'});
  const end = Date.now() + 30000;
  while (!(await page.evaluate(() => /\[Y\/N\] \? $/.test(window.vecballs.panelText()) &&
      window.vecballs.cursor))) {
    assert.ok(Date.now() < end, 'the first question did not come');
    await new Promise((r) => setTimeout(r, 100));
  }
  const png = 'data:image/png;base64,' + fs.readFileSync(windowPicture).toString('base64');
  const result = await page.evaluate(async (png) => {
    const panel = document.getElementById('panel');
    const ours = panel.getContext('2d').getImageData(0, 0, panel.width, panel.height).data;
    const image = new Image();
    image.src = png;
    await image.decode();
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    const context = c.getContext('2d');
    context.drawImage(image, 0, 0);
    const theirs = context.getImageData(0, 0, c.width, c.height).data;
    let differ = 0;
    let first = -1;
    let lit = 0;
    for (let i = 0; i < ours.length && i < theirs.length; i += 4) {
      if (ours[i] || ours[i + 1] || ours[i + 2]) ++lit;
      if (ours[i] !== theirs[i] || ours[i + 1] !== theirs[i + 1] || ours[i + 2] !== theirs[i + 2]) {
        if (first < 0) first = i / 4;
        ++differ;
      }
    }
    return {page: [panel.width, panel.height], window: [image.width, image.height], differ, lit,
      first: first < 0 ? null : [first % panel.width, Math.floor(first / panel.width)]};
  }, png);
  assert.deepEqual(result.page, [720, 400]);
  assert.deepEqual(result.window, [720, 400]);
  assert.equal(result.differ, 0, 'pixels differ, the first at ' + JSON.stringify(result.first));
  // Both show the question: the text's dots, not two empty screens.
  assert.ok(result.lit > 3000, result.lit + ' dots of ink');
  assert.deepEqual(problems, []);
  await page.close();
});
