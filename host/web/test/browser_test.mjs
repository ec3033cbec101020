// The page in a real browser: Debian's chromium, headless, driven by puppeteer-core, loads
// the site from a local server of its own and goes through the show as a person would.
//   node browser_test.mjs SITE_DIR [SCREENSHOT.png]
// CHROMIUM names another browser binary (default /usr/bin/chromium).
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {launch, serve} from './browser.mjs';

const site = path.resolve(process.argv[2] || 'build/web');
const screenshotFile = process.argv[3] || '';

let server;
let origin;
let chromium;
let browser;
let profile;

before(async () => {
  server = await serve(site);
  origin = server.origin;
  chromium = await launch();
  browser = chromium.browser;
  profile = chromium.profile;
});

after(async () => {
  if (chromium) await chromium.close();
  if (server) server.close();
});

async function open(query) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('requestfailed', (r) => problems.push('request failed: ' + r.url()));
  await page.setViewport({width: 1024, height: 820});
  await page.goto(origin + '/' + query, {waitUntil: 'load'});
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
    text: window.vecballs.panelText(),
    panelShown: !document.getElementById('panel').hidden,
    notice: !document.getElementById('notice').hidden,
  }));
}

async function waitFor(page, what, predicate, seconds) {
  const end = Date.now() + seconds * 1000;
  let seen;
  while (Date.now() < end) {
    seen = await look(page);
    if (predicate(seen)) return seen;
    await new Promise((r) => setTimeout(r, 200));
  }
  assert.fail('waited ' + seconds + ' s for ' + what + '; the page shows ' +
      JSON.stringify({...seen, text: seen && seen.text.slice(-400)}));
}

// The share of the shown picture in each kind of colour, in thousandths, as the window's
// test counts them.
function colourShares(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let black = 0, blue = 0, grey = 0, red = 0;
    const total = data.length / 4;
    for (let i = 0; i < data.length; i += 4) {
      const r = data[i], g = data[i + 1], b = data[i + 2];
      if (r === 0 && g === 0 && b === 0) ++black;
      if (r <= 16 && g <= 16 && b >= 64) ++blue;
      if (Math.abs(r - g) <= 8 && Math.abs(g - b) <= 8 && r >= 64 && r <= 230) ++grey;
      if (r >= 128 && g <= 64 && b <= 64) ++red;
    }
    const share = (n) => Math.round(1000 * n / total);
    return {black: share(black), blue: share(blue), grey: share(grey), red: share(red)};
  });
}

test('the dialogue typed on the panel, the show with picture and sound, Esc and the closing text', async () => {
  const {page, problems} = await open('?args=bps');
  let seen = await waitFor(page, 'the first question', (s) => /\[Y\/N\] \? $/.test(s.text), 30);
  assert.ok(seen.panelShown, 'the text panel is shown for the dialogue');
  // Browsers start sound only after a gesture: the page says so, and a click starts it.
  assert.equal(seen.audioState, 'suspended');
  assert.ok(seen.notice, 'the page asks for a click to start the sound');
  await page.click('#monitor');
  await waitFor(page, 'the sound to start', (s) => s.audioState === 'running', 10);

  await page.keyboard.type('n');
  await page.keyboard.press('Enter');
  await waitFor(page, 'the sound question', (s) => /for sound \[Y\/N\] \? $/.test(s.text), 10);
  await page.keyboard.type('y');
  await page.keyboard.press('Enter');
  await waitFor(page, 'the interrupt question', (s) => /Interrupt \[2,3,5,7\] \? $/.test(s.text), 10);
  await page.keyboard.type('7');
  await page.keyboard.press('Enter');
  seen = await waitFor(page, 'the picture', (s) => s.mode !== 3 && s.framesShown > 0, 20);
  assert.match(seen.text, /Interrupt \[2,3,5,7\] \? 7\n/, 'the answer is echoed once');

  // Into the show proper: the logo in place above the bands, and the music playing.
  await waitFor(page, 'the show to run 10 s', (s) => s.framesShown >= 600, 40);
  const shares = await colourShares(page);
  if (screenshotFile) await page.screenshot({path: screenshotFile});
  assert.ok(shares.black < 700, 'the picture is not mostly black: ' + JSON.stringify(shares));
  assert.ok(shares.blue >= 100, 'the blue bands are there: ' + JSON.stringify(shares));
  assert.ok(shares.grey >= 5, 'the logo\'s greys are there: ' + JSON.stringify(shares));
  assert.ok(shares.red >= 5, 'the logo\'s reds are there: ' + JSON.stringify(shares));
  seen = await waitFor(page, 'the worklet to receive the music',
      (s) => s.audio && s.audio.nonSilent > 4000, 20);
  assert.equal(seen.audioState, 'running');

  await page.keyboard.press('Escape');
  seen = await waitFor(page, 'the program to end', (s) => s.ended !== null, 30);
  assert.equal(seen.ended, 0);
  assert.ok(seen.panelShown, 'the text panel is back for the closing text');
  assert.match(seen.text, /Until the next show/);
  assert.match(seen.text, />>> [0-9.]+ frames per second on this system <<</);
  assert.deepEqual(problems, []);
  await page.close();
});

test('answers in the address start the show at once', async () => {
  const {page, problems} = await open('?answers=y,n&seed=5');
  // Esc is read once the show proper runs, after the intro.
  const seen = await waitFor(page, 'the show', (s) => s.mode !== 3 && s.framesShown > 600, 40);
  assert.deepEqual(seen.errors, []);
  await page.keyboard.press('Escape');
  await waitFor(page, 'the program to end', (s) => s.ended === 0, 30);
  assert.deepEqual(problems, []);
  await page.close();
});

// A four-channel module whose ten samples of 128 KB each cannot fit in the PC's 550 KB heap.
function tooBigModule() {
  const kSamples = 10;
  const kSampleBytes = 0xFFFF * 2;
  const header = Buffer.alloc(1084);
  header.write('too big', 0, 'latin1');
  for (let i = 0; i < kSamples; ++i) {
    const at = 20 + i * 30;
    header.write('sample ' + i, at, 'latin1');
    header.writeUInt16BE(0xFFFF, at + 22);  // length in words
    header[at + 25] = 64;                    // volume
    header.writeUInt16BE(1, at + 28);        // no loop
  }
  header[950] = 1;  // one position: pattern 0
  header.write('M.K.', 1080, 'latin1');
  return Buffer.concat([header, Buffer.alloc(1024), Buffer.alloc(kSamples * kSampleBytes, 0x10)]);
}

test('a module chosen on the page becomes the music file, with the loader\'s own errors', async () => {
  const {page, problems} = await open('?answers=n,y,7');
  await waitFor(page, 'the first run to start', (s) => s.framesShown > 0 || /loading/.test(s.text), 30);
  const file = path.join(profile, 'TOOBIG.MOD');
  fs.writeFileSync(file, tooBigModule());
  const input = await page.$('#music');
  await input.uploadFile(file);
  // The program starts again with it, answers the questions again and cannot load it.
  const seen = await waitFor(page, 'the loader\'s error', (s) => s.ended !== null &&
      /not enough memory/.test(s.text), 40);
  assert.match(seen.text, /An error occured : not enough memory to load module!/);
  assert.equal(seen.ended, 2);
  const status = await page.$eval('#status', (e) => e.textContent);
  assert.match(status, /ended with status 2/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('bad settings in the address get a clear message, never a blank page', async () => {
  const cases = [
    {query: '?answer=n,y,7', message: /Unknown parameter in the address: "answer"/},
    {query: '?answers=n&colour=red&x', message: /Unknown parameters in the address: "colour", "x"/},
    {query: '?blaster=A220+I7+D9+T4', message: /BLASTER/},
    {query: '?blaster=hello', message: /BLASTER/},
    {query: '?seed=-1', message: /seed wants a number/},
    {query: '?machine=z80', message: /unknown machine "z80"/},
  ];
  for (const c of cases) {
    const {page} = await open(c.query);
    const seen = await waitFor(page, 'a message for ' + c.query, (s) => s.errors.length > 0, 20);
    assert.match(seen.errors.join('\n'), c.message, c.query);
    assert.ok(seen.panelShown, c.query + ': the message is on the panel');
    // The panel wraps long lines at 80 columns as a DOS screen does.
    assert.match(seen.text.replace(/\n/g, ''), c.message, c.query);
    const status = await page.$eval('#status', (e) => e.textContent);
    assert.match(status, c.message, c.query + ': and under it');
    await page.close();
  }
});

// The JS heap after a full collection, and the program's memory, as the page reports it.
async function memoryFigures(page, session) {
  await session.send('HeapProfiler.collectGarbage');
  const heap = await session.send('Runtime.getHeapUsage');
  return {jsHeap: heap.usedSize, wasm: await page.evaluate(() => window.vecballs.wasmBytes)};
}

test('a module dropped on the page 200 times: the program starts again each time, the memory stays flat', async () => {
  const {page, problems} = await open('?answers=n,y,7&seed=3');
  const session = await page.createCDPSession();
  await waitFor(page, 'the first run to show its picture', (s) => s.mode !== 3, 30);
  const drop = (name) => page.evaluate(async (name) => {
    const bytes = new Uint8Array(await (await fetch('vecballs.MOD')).arrayBuffer());
    const files = new DataTransfer();
    files.items.add(new File([bytes], name));
    window.dispatchEvent(new DragEvent('drop', {dataTransfer: files, cancelable: true}));
  }, name);
  let early;
  for (let i = 1; i <= 200; ++i) {
    const runs = await page.evaluate(() => window.vecballs.runs);
    await drop('DROP' + i + '.MOD');
    // Each run gets as far as the loaded module and the graphics mode before the next drop.
    await page.waitForFunction((runs) => window.vecballs.errors.length > 0 ||
        window.vecballs.runs === runs + 1 && window.vecballs.mode !== 3,
    {timeout: 30000, polling: 20}, runs);
    const seen = await look(page);
    assert.deepEqual(seen.errors, [], 'drop ' + i);
    if (i === 20) early = await memoryFigures(page, session);
  }
  const late = await memoryFigures(page, session);
  const grown = {jsHeap: late.jsHeap - early.jsHeap, wasm: late.wasm - early.wasm};
  const figures = JSON.stringify({early, late});
  // A program left behind by each drop held about 100 KB of script heap and its whole memory.
  assert.ok(grown.jsHeap < 4 * 1024 * 1024, 'the script heap grew ' + grown.jsHeap + ' bytes: ' + figures);
  assert.ok(grown.wasm < 2 * 1024 * 1024, 'the program\'s memory grew ' + grown.wasm + ' bytes: ' + figures);
  assert.deepEqual(problems, []);
  await page.close();
});
