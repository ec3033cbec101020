// The page in a real browser: Debian's chromium, headless, driven by puppeteer-core, loads
// the site from a local server of its own and goes through the show as a person would.
//   node browser_test.mjs SITE_DIR [SCREENSHOT.png]
// CHROMIUM names another browser binary (default /usr/bin/chromium).
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {launch, serve, waitFor as waitUntil} from './browser.mjs';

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
    warnings: window.vecballs.warnings,
    framesShown: window.vecballs.framesShown,
    audio: window.vecballs.audio,
    audioState: window.vecballs.audioState,
    text: window.vecballs.panelText(),
    panelShown: !document.getElementById('panel').hidden,
    notice: !document.getElementById('notice').hidden,
  }));
}

function waitFor(page, what, predicate, seconds) {
  return waitUntil(what, () => look(page), predicate, seconds,
                   (seen) => JSON.stringify({...seen, text: seen && seen.text.slice(-400)}));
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

// Over `frames` animation frames, how many showed on the canvas anything but the program's
// newest picture (the page puts only the changed part of each picture on the canvas). Looked
// at in an animation frame after the page's own, which draws the picture of its refresh.
function picturesAmiss(page, frames) {
  return page.evaluate((frames) => new Promise((resolve) => {
    const context = document.getElementById('screen').getContext('2d');
    let looked = 0;
    let amiss = 0;
    const look = () => {
      const shown = context.getImageData(0, 0, 320, 240).data;
      const newest = window.vecballs.newestPicture();
      if (!newest || newest.some((v, i) => v !== shown[i])) ++amiss;
      if (++looked < frames) {
        requestAnimationFrame(look);
      } else {
        resolve(amiss);
      }
    };
    requestAnimationFrame(look);
  }), frames);
}

test('the dialogue typed on the panel, the show with picture and sound, Esc and the closing text', async () => {
  const {page, problems} = await open('?args=bps');
  let seen = await waitFor(page, 'the first question', (s) => /\[Y\/N\] \? $/.test(s.text), 30);
  assert.ok(seen.panelShown, 'the text panel is shown for the dialogue');
  // Browsers start sound only after a gesture: the page says so while it waits, and a click
  // starts it. Whether chromium counts the test's own opening of the page as one varies
  // (navigator.userActivation is already set, and --autoplay-policy=user-gesture-required
  // then lets every context run at once), so the check holds for either start.
  assert.ok(['suspended', 'running'].includes(seen.audioState), seen.audioState);
  assert.equal(seen.notice, seen.audioState === 'suspended',
      'the page asks for a click exactly while the sound waits for one');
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
  assert.equal(await picturesAmiss(page, 120), 0, 'the canvas shows each newest picture whole');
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
  // A scripted Esc at second 1 falls in the intro, before the program reads the keyboard: it
  // is lost, and the page says so.
  const {page, problems} = await open('?answers=y,n&seed=5&keys=1:esc');
  // Esc is read once the show proper runs, after the intro.
  const seen = await waitFor(page, 'the show', (s) => s.mode !== 3 && s.framesShown > 600, 40);
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(seen.warnings, ['warning: the scripted key esc at virtual second 1 comes ' +
      'before the program\'s keyboard handler is in place; the program never sees it']);
  await page.keyboard.press('Escape');
  await waitFor(page, 'the program to end', (s) => s.ended === 0, 30);
  assert.deepEqual(problems, []);
  await page.close();

  // An interrupt answer the card does not raise: the page says why the music will stop.
  const other = await open('?answers=n,y,5&seed=5');
  await waitFor(other.page, 'the picture', (s) => s.mode !== 3, 30);
  const warnings = await other.page.evaluate(() => ({
    said: window.vecballs.warnings,
    shown: document.getElementById('warnings').textContent,
  }));
  assert.match(warnings.said.join('\n'), /interrupt answered is 5, but the card is on 7 \(I7\)/);
  assert.match(warnings.shown, /answered is 5/);
  assert.deepEqual(other.problems, []);
  await other.page.close();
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
  // No reload needed: the same settings again, or with the show's own music.
  const offered = await page.$$eval('#after button', (b) => b.map((e) => e.textContent));
  assert.deepEqual(offered, ['Run again', 'Run with the show\'s own music']);
  await page.click('#shipped');
  await waitFor(page, 'the show with its own music', (s) => s.ended === null && s.mode !== 3, 30);
  assert.deepEqual(problems, []);
  await page.close();
});

test('bad settings in the address get one message naming the setting, with an example that starts the show', async () => {
  const cases = [
    {query: '?answer=n,y,7', message: /^answer: not a parameter of this page/, example: '?answers=n,y,7'},
    {query: '?answers=n&colour=red&x', message: /^colour, x: not parameters of this page/, example: '?answers=n,y,7'},
    {query: '?blaster=A220+I7+D9+T4&answers=y', message: /^blaster=A220 I7 D9 T4: .*D9/, example: '?answers=y&blaster=A220+I7+D1+T4'},
    {query: '?blaster=garbage', message: /^blaster=garbage: bad BLASTER setting "garbage"/, example: '?blaster=A220+I7+D1+T4'},
    {query: '?seed=-1', message: /^seed=-1: wants a number from 0 to 4294967295, not -1/, example: '?seed=1'},
    {query: '?machine=z80&seed=4', message: /^machine=z80: unknown machine "z80"/, example: '?machine=386sx-16'},
    {query: '?keys=5:zz&answers=n', message: /^keys=5:zz: unknown key name "zz"/, example: '?answers=n&keys=20:space,40:esc'},
    // The page's own settings, and a setting given twice, follow the same rules.
    {query: '?lock=2', message: /^lock=2: wants 0 or 1, not 2$/, example: '?lock=0'},
    {query: '?stats=yes&answers=y', message: /^stats=yes: wants 0 or 1, not yes$/, example: '?answers=y&stats=1'},
    {query: '?stats', message: /^stats=: wants 0 or 1$/, example: '?stats=1'},
    {query: '?seed=1&args=bps&seed=2', message: /^seed=1, seed=2: seed given 2 times/, example: '?args=bps&seed=1'},
    {query: '?answers=y&answers=n', message: /^answers=y, answers=n: answers given 2 times/, example: '?answers=n,y,7'},
  ];
  for (const c of cases) {
    const {page, problems} = await open(c.query);
    const seen = await waitFor(page, 'a message for ' + c.query, (s) => s.errors.length > 0, 20);
    const shown = await page.evaluate(() => {
      const box = document.getElementById('message');
      const links = [...box.querySelectorAll('a')];
      return {
        text: box.hidden ? '' : box.querySelector('.what').textContent,
        links: links.map((a) => ({text: a.textContent, href: a.getAttribute('href')})),
        status: document.getElementById('status').textContent,
        cursor: window.vecballs.cursor ? 1 : 0,
      };
    });
    assert.equal(seen.errors.length, 1, c.query + ': one message');
    assert.match(shown.text, c.message, c.query);
    assert.equal(shown.status, '', c.query + ': the message is in one place only');
    assert.equal(shown.cursor, 0, c.query + ': no cursor after the message');
    assert.deepEqual(shown.links.map((l) => l.href), ['/' + c.example, '/'], c.query);
    assert.equal(shown.links[1].text, 'Start with the defaults');
    assert.deepEqual(problems, []);
    await page.close();
  }
  // The example is a working link: the show starts with it.
  const {page, problems} = await open('?blaster=garbage');
  await waitFor(page, 'the message', (s) => s.errors.length > 0, 20);
  await Promise.all([page.waitForNavigation({waitUntil: 'load'}), page.click('#message .ways a')]);
  const seen = await waitFor(page, 'the first question', (s) => /\[Y\/N\] \? $/.test(s.text), 30);
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(problems, []);
  await page.close();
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

// A module that says it has six channels: the shipped one with another signature.
function sixChannelModule() {
  const bytes = fs.readFileSync(path.join(site, 'vecballs.MOD'));
  bytes.write('6CHN', 1080, 'latin1');
  return bytes;
}

test('on a phone: the header fits and works, the dialogue and the show by touch, Run again', async () => {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.setViewport({width: 412, height: 915, hasTouch: true, isMobile: true});
  await page.goto(origin + '/?seed=2', {waitUntil: 'load'});
  const layout = () => page.evaluate(() => {
    const inside = (e) => {
      const r = e.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && r.left >= 0 && r.right <= window.innerWidth &&
          r.top >= 0 && r.bottom <= window.innerHeight;
    };
    return {
      sideways: document.documentElement.scrollWidth - document.documentElement.clientWidth,
      hidden: [...document.querySelectorAll('header button, header a, header label')]
          .filter((e) => !inside(e)).map((e) => e.textContent),
    };
  });
  const noSideways = async (when) => {
    const seen = await layout();
    assert.equal(seen.sideways, 0, 'nothing scrolls sideways ' + when);
    assert.deepEqual(seen.hidden, [], 'every header control is on the first screen ' + when);
  };
  await noSideways('at the dialogue');
  const visible = (selector) => page.$eval(selector, (e) => !e.hidden && e.offsetParent !== null);

  // The dialogue answered by tapping the buttons its questions offer.
  await page.tap('#monitor');
  const questions = [
    {question: /20MHz \[Y\/N\] \? $/, offered: ['Y', 'N'], tap: 'N'},
    {question: /for sound \[Y\/N\] \? $/, offered: ['Y', 'N'], tap: 'Y'},
    {question: /Interrupt \[2,3,5,7\] \? $/, offered: ['2', '3', '5', '7'], tap: '7'},
  ];
  for (const q of questions) {
    await waitFor(page, 'the question ' + q.question, (s) => q.question.test(s.text), 30);
    await page.waitForFunction((want) => [...document.querySelectorAll('#answers button')]
        .map((b) => b.textContent).join(',') === want, {timeout: 10000}, q.offered.join(','));
    assert.ok(await visible('#answers'));
    const buttons = await page.$$('#answers button');
    await buttons[q.offered.indexOf(q.tap)].tap();
  }
  let seen = await waitFor(page, 'the picture', (s) => s.mode !== 3 && s.framesShown > 0, 20);
  assert.match(seen.text, /20MHz \[Y\/N\] \? N\n.*for sound \[Y\/N\] \? Y\n.*\[2,3,5,7\] \? 7\n/s);
  assert.ok(await visible('#show-keys'), 'Esc and Space are on the screen during the show');
  assert.ok(!(await visible('#answers')), 'the answers are gone');
  await noSideways('in the show');

  // A tap on the picture is no key: the show goes on past the intro, where Esc would end it.
  await page.tap('#screen');
  await waitFor(page, 'the show to run 10 s', (s) => s.framesShown >= 600, 40);
  await page.tap('#screen');
  seen = await waitFor(page, 'more frames', (s) => s.framesShown >= 660, 20);
  assert.equal(seen.ended, null, 'a tap on the picture did not end the show');

  // The header's buttons: a screenshot arrives as a download, fullscreen comes and goes.
  const downloads = fs.mkdtempSync(path.join(profile, 'downloads-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  await page.tap('#screenshot');
  const end = Date.now() + 10000;
  let shots = [];
  while (shots.length === 0 && Date.now() < end) {
    await new Promise((r) => setTimeout(r, 100));
    shots = fs.readdirSync(downloads).filter((f) => /^vecballs-.*\.png$/.test(f));
  }
  assert.equal(shots.length, 1, 'the screenshot was saved');
  await page.tap('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 10000});
  // The header is outside the fullscreen show: the browser's own way out (Esc, Back) leaves.
  await page.evaluate(() => document.exitFullscreen());
  await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 10000});

  // The Esc button ends the show with the closing text; Run again starts it over.
  const runs = await page.evaluate(() => window.vecballs.runs);
  await page.tap('#show-keys button[data-code="Escape"]');
  seen = await waitFor(page, 'the program to end', (s) => s.ended !== null, 30);
  assert.equal(seen.ended, 0);
  assert.match(seen.text, /Until the next show/);
  await page.tap('#again');
  seen = await waitFor(page, 'the first question again', (s) => s.ended === null &&
      /20MHz \[Y\/N\] \? $/.test(s.text), 30);
  assert.equal(await page.evaluate(() => window.vecballs.runs), runs + 1);

  // Music file: a six-channel module gets the native front ends' warning.
  const file = path.join(profile, 'SIX.MOD');
  fs.writeFileSync(file, sixChannelModule());
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.tap('label.button')]);
  await chooser.accept([file]);
  await page.waitForFunction((runs) => window.vecballs.runs === runs + 2, {timeout: 20000}, runs);
  seen = await page.evaluate(() => ({
    warnings: window.vecballs.warnings,
    shown: document.getElementById('warnings').textContent,
  }));
  assert.match(seen.warnings.join('\n'), /signature "6CHN" of a module with more than four channels/);
  assert.match(seen.shown, /6CHN/);
  await noSideways('with the warning');

  // Help: the explanation comes into view.
  await page.tap('#help');
  await page.waitForFunction(() => document.getElementById('about').getBoundingClientRect().top <
      window.innerHeight / 2, {timeout: 10000});
  assert.deepEqual(problems, []);
  await page.close();
});
