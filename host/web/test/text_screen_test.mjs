// The page's text screen of the first question against the window's (its F12 picture, the
// VGA text mode's 720x400 dots): the same pixels, drawn on a canvas in the same font. On a
// phone, the first screen: the text screen at a whole step with a margin, nothing over its
// text, the answers in sight, and larger turned sideways, as the page says.
//   node text_screen_test.mjs SITE_DIR WINDOW.png
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {launch, serve, waitFor} from './browser.mjs';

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

// What the phone's first screen shows, in CSS pixels of the screen.
function firstScreen(page) {
  return page.evaluate(() => {
    const rect = (id) => {
      const e = document.getElementById(id);
      if (e.hidden || e.offsetParent === null) return null;
      const r = e.getBoundingClientRect();
      return {left: r.left, top: r.top, right: r.right, bottom: r.bottom};
    };
    // The notice to start the sound where the page puts it (shown or not: whether the
    // browser starts the sound before a gesture is its own choice).
    const notice = document.getElementById('notice');
    const hidden = notice.hidden;
    notice.hidden = false;
    const noticeRect = rect('notice');
    notice.hidden = hidden;
    return {
      ratio: window.devicePixelRatio,
      screen: {width: window.innerWidth, height: window.innerHeight},
      panel: rect('panel'),
      notice: noticeRect,
      answers: rect('answers'),
      turn: rect('turn') !== null,
      lines: window.vecballs.panelText().split('\n').length,
      question: /\[Y\/N\] \? $/.test(window.vecballs.panelText()),
    };
  });
}

const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top ||
    b.bottom <= a.top;

// The text screen whole on the screen with a margin, at a whole step of device pixels (a
// multiple of the 320x240 box), nothing over its lines of text; returns the step.
function assertReadable(seen, when) {
  const {panel, screen, ratio} = seen;
  assert.ok(panel, 'the text screen is shown ' + when);
  const margin = Math.min(panel.left, panel.top, screen.width - panel.right,
                          screen.height - panel.bottom);
  assert.ok(margin >= 8 - 0.5, 'a margin of ' + margin + ' px ' + when + ': ' +
      JSON.stringify(seen));
  const step = (panel.right - panel.left) * ratio / 320;
  assert.ok(Math.abs(step - Math.round(step)) < 0.02 && step >= 1,
            'a whole step ' + when + ': ' + step);
  assert.ok(Math.abs((panel.bottom - panel.top) * ratio / 240 - step) < 0.02, 'the 4:3 shape');
  const text = {...panel, bottom: panel.top + (panel.bottom - panel.top) * seen.lines * 16 / 400};
  assert.ok(apart(seen.notice, text), 'the notice covers the text ' + when);
  return Math.round(step);
}

test('on a phone the first screen is readable upright and larger sideways', async () => {
  const page = await chromium.browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  const phone = {deviceScaleFactor: 2.625, isMobile: true, hasTouch: true};
  await page.setViewport({width: 412, height: 915, ...phone});
  await page.goto(server.origin + '/', {waitUntil: 'load'});
  let seen = await waitFor('the first question', () => firstScreen(page), (s) => s.question, 30);
  const upright = assertReadable(seen, 'upright');
  assert.ok(seen.turn, 'upright, the page says sideways is larger');
  // A finger on the monitor: the answers come, in sight and off the text screen.
  await page.tap('#monitor');
  seen = await waitFor('the answers', () => firstScreen(page), (s) => s.answers !== null, 10);
  for (const s of [seen]) {
    assert.ok(s.answers.bottom <= s.screen.height && apart(s.answers, s.panel),
              'the answers in sight upright: ' + JSON.stringify(s));
  }

  await page.setViewport({width: 915, height: 412, ...phone});
  seen = await waitFor('the text screen sideways', () => firstScreen(page),
                       (s) => s.panel && s.panel.right - s.panel.left > 400 && !s.turn, 10);
  const sideways = assertReadable(seen, 'sideways');
  assert.ok(sideways > upright, 'sideways at step ' + sideways + ', upright ' + upright);
  assert.ok(seen.answers && seen.answers.bottom <= seen.screen.height &&
            seen.answers.right <= seen.screen.width && apart(seen.answers, seen.panel),
            'the answers in sight sideways: ' + JSON.stringify(seen));
  assert.deepEqual(problems, []);
  await page.close();
});
