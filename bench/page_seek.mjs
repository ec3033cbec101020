// The web build's seek to virtual second 120: the show (Space every 7.3 s) recorded to 120 s
// by vecballs-headless, then reached by the web build from power-on on the virtual clock with
// no outputs. In Node: the program's run with --replay and --seek 0:120, timed around its
// call (each in a new instance of the module). In a headless chromium: the page opening a
// link to the recording at t=120, timed from the program's start to the moment reached
// (vecballsRecording.info.reachedMs). RUNS of each (default 7); prints each and the best and
// median. A measurement, not a test.
//   node bench/page_seek.mjs SITE_DIR NATIVE_BIN_DIR [RUNS]
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.argv[2] || 'build/web');
const native = path.resolve(process.argv[3] || 'build/release/bin');
const runs = Number(process.argv[4] || 7);
const kMoment = 120;

const keys = [];
for (let t = 10; t < kMoment; t += 7) keys.push('--key', `${t}.3:space`);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vecballs-page-seek-'));
const recordingFile = path.join(work, 'two.vbr');
const made = spawnSync(path.join(native, 'vecballs-headless'),
    ['--answers', 'n,y,7', '--seed', '1', ...keys, '--limit', String(kMoment),
     '--record', recordingFile], {stdio: 'ignore'});
if (made.status !== 124) throw new Error('vecballs-headless: exit status ' + made.status);
const recording = fs.readFileSync(recordingFile);
fs.rmSync(work, {recursive: true, force: true});

function summary(name, ms) {
  const sorted = [...ms].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  console.log(`${name}: best ${sorted[0].toFixed(1)} ms, median ${median.toFixed(1)} ms ` +
              `(${kMoment} virtual s; ${(kMoment * 1000 / sorted[0]).toFixed(0)} times real time)`);
}

// In Node.
const require = createRequire(import.meta.url);
const createVecballs = require(path.join(site, 'vecballs.js'));
const music = fs.readFileSync(path.join(site, 'vecballs.MOD'));
const wasmBinary = fs.readFileSync(path.join(site, 'vecballs.wasm'));
const node = [];
for (let i = 0; i < runs; ++i) {
  const m = await createVecballs({
    wasmBinary,
    print: () => {},
    printErr: () => {},
    preRun: [(p) => {
      p.FS.writeFile('/vecballs.MOD', music);
      p.FS.writeFile('/recording.vbr', recording);
    }],
  });
  const start = performance.now();
  const status = m.callMain(['--hash', '--replay', '/recording.vbr', '--seek', `0:${kMoment}`]);
  const ms = performance.now() - start;
  if (status !== 124) throw new Error('the web build in Node: exit status ' + status);
  node.push(ms);
  console.log(`node run ${i + 1}: ${ms.toFixed(1)} ms`);
}
summary('Node', node);

// In chromium: a link to the moment, as "Link to this moment" makes it (no checks, no stop).
const {launch, serve} = await import(path.join(here, '..', 'host', 'web', 'test', 'browser.mjs'));
const text = recording.toString('utf8').split('\n')
    .filter((line) => !line.startsWith('check ') && !line.startsWith('stop ')).join('\n');
const link = '#recording=' + Buffer.from(text).toString('base64url') + '&t=' + kMoment;
const server = await serve(site);
const chromium = await launch();
const page = [];
const warm = [];
try {
  for (let i = 0; i < runs; ++i) {
    const tab = await chromium.browser.newPage();
    await tab.setViewport({width: 1280, height: 800});
    await tab.goto(server.origin + '/' + link, {waitUntil: 'load'});
    await tab.waitForFunction(() => window.vecballsRecording.info.reachedMs !== null,
                              {timeout: 60000});
    const ms = await tab.evaluate(() => window.vecballsRecording.info.reachedMs);
    page.push(ms);
    // Again in the same page, its code warmed up: a frame back, from power-on to there.
    await tab.evaluate(() => {
      window.vecballsXray.info.seekMs = null;
      window.dispatchEvent(new KeyboardEvent('keydown', {code: 'ArrowLeft'}));
    });
    await tab.waitForFunction(() => window.vecballsXray.info.seekMs !== null, {timeout: 60000});
    const again = await tab.evaluate(() => window.vecballsXray.info.seekMs);
    warm.push(again);
    console.log(`chromium run ${i + 1}: ${ms.toFixed(1)} ms; a frame back from there ` +
                `${again.toFixed(1)} ms`);
    await tab.close();
  }
} finally {
  await chromium.close();
  server.close();
}
summary('chromium, a link', page);
summary('chromium, a frame back from there', warm);
