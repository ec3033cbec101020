// Recordings on the page, in headless chromium: "Link to this moment" during a run gives an
// address that replays the run to that moment and waits there, paused, with the X-ray view
// open; "Save recording" hands over the run's text; a recording chosen with "Recording..."
// (one vecballs-headless made) replays to its end.
//   node recording_test.mjs SITE_DIR RECORDING.vbr
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {launch, serve, waitFor as waitUntil} from './browser.mjs';

const site = path.resolve(process.argv[2] || 'build/web');
const recordingFile = path.resolve(process.argv[3] || 'live.vbr');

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
    runs: window.vecballs.runs,
    errors: window.vecballs.errors,
    xray: {...window.vecballsXray.info},
    recording: {...window.vecballsRecording.info},
  }));
}

function waitFor(page, what, predicate, seconds) {
  return waitUntil(what, () => look(page), predicate, seconds);
}

test('a link to a moment opens there paused, with the X-ray view', async () => {
  const page = await chromium.browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.setViewport({width: 1024, height: 820});
  await page.goto(server.origin + '/?answers=n,y,7&seed=5', {waitUntil: 'load'});
  await waitFor(page, 'the show proper', (s) => s.mode !== 3 && s.framesShown > 400, 40);
  await page.keyboard.press('Space');
  await waitFor(page, 'more of the show', (s) => s.framesShown > 500, 20);
  await page.click('#link-recording');
  const linked = await waitFor(page, 'the link', (s) => s.recording.linked === 1, 10);
  const address = linked.recording.lastLink;
  assert.match(address, /#recording=[A-Za-z0-9_-]+&t=[0-9.]+$/);
  const t = Number(address.split('&t=')[1]);
  assert.ok(t > 5, 'the moment: ' + t);
  await page.click('#save-recording');
  await waitFor(page, 'the recording saved', (s) => s.recording.saved === 1, 10);
  await page.close();

  const linkPage = await chromium.browser.newPage();
  linkPage.on('pageerror', (e) => problems.push(e.message));
  await linkPage.setViewport({width: 1024, height: 820});
  await linkPage.goto(address, {waitUntil: 'load'});
  const seen = await waitFor(linkPage, 'the moment, paused with the view',
                             (s) => s.xray.open && s.xray.paused && s.xray.pictures > 0, 40);
  assert.deepEqual(seen.errors, []);
  // Held there: no frame passes.
  await new Promise((r) => setTimeout(r, 1000));
  const held = (await look(linkPage)).framesShown;
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal((await look(linkPage)).framesShown, held, 'no frame is shown while it waits');
  assert.deepEqual(problems, []);
  await linkPage.close();
});

test('a recording chosen on the page replays to its end', async () => {
  const page = await chromium.browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(server.origin + '/', {waitUntil: 'load'});
  await waitFor(page, 'the first question', (s) => s.runs === 1 && s.ended === null, 20);
  const input = await page.$('#recording-file');
  await input.uploadFile(recordingFile);
  const seen = await waitFor(page, 'the replay to its end',
                             (s) => s.runs === 2 && s.ended !== null, 60);
  assert.equal(seen.ended, 0);
  assert.ok(seen.framesShown > 500, 'frames shown: ' + seen.framesShown);
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(problems, []);
  await page.close();
});
