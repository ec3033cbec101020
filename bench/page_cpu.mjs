// The page's processor time in the show against the drawing floor (bench/page_floor) with its
// tone and without sound (the canvas alone), all in the same headless chromium in one run:
// each page alone in the browser, in turns (floor, silent floor, show, floor, ...), the whole
// browser's processor time (every process, from /proc) over SECONDS once each runs. Prints
// each turn, the medians and the ratios, and the show's load time. A measurement, not a test.
//   node bench/page_cpu.mjs SITE_DIR [SECONDS] [TURNS] [QUERY]
// SITE_DIR is the built page (build/web); QUERY is added to the show's address (lock=0 to
// compare the timer path).
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const {browserCpu, cpuSpent, launch, serve} =
    await import(path.join(here, '..', 'host', 'web', 'test', 'browser.mjs'));
const site = process.argv[2] || 'build/web';
const seconds = Number(process.argv[3] || 20);
const turns = Number(process.argv[4] || 2);
const query = process.argv[5] ? '&' + process.argv[5] : '';

const show = await serve(site);
const floor = await serve(path.join(here, 'page_floor'));
const chromium = await launch();
const pid = chromium.browser.process().pid;
const results = {floor: [], silent: [], show: []};
let loadMs = [];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function measure(kind) {
  const page = await chromium.browser.newPage();
  await page.setViewport({width: 1024, height: 820});
  const start = Date.now();
  if (kind === 'show') {
    await page.goto(show.origin + '/?answers=n,y,7' + query, {waitUntil: 'load'});
    await page.click('#monitor');
    // Past the intro and past the browser's second compile of the program (its first
    // seconds cost several times what the show does after).
    while (!(await page.evaluate(() => window.vecballs.framesShown > 900))) {
      if (Date.now() - start > 90000) throw new Error('the show did not start');
      await sleep(100);
    }
    loadMs.push(await page.evaluate(() => window.vecballs.loadMs));
  } else {
    await page.goto(floor.origin + (kind === 'silent' ? '/?sound=0' : '/'), {waitUntil: 'load'});
    await page.click('#monitor');
    await sleep(4000);
  }
  const before = browserCpu(pid);
  const t0 = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const after = browserCpu(pid);
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  const extra = kind === 'show' ?
      await page.evaluate(() => ({locked: window.vecballs.pacing.locked,
                                  audio: window.vecballs.audioState})) :
      await page.evaluate(() => ({frames: window.floor.frames, audio: window.floor.audioState}));
  await page.close();
  const {total, kinds} = cpuSpent(before, after);
  const share = 100 * total / wall;
  results[kind].push(share);
  const parts = Object.entries(kinds).map(([k, v]) => `${k} ${(100 * v / wall).toFixed(1)}`);
  console.log(`${kind}: ${share.toFixed(1)}% of one core (${parts.join(', ')}) ${JSON.stringify(extra)}`);
}

const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
try {
  for (let i = 0; i < turns; ++i) {
    await measure('floor');
    await measure('silent');
    await measure('show');
  }
  const f = median(results.floor);
  const q = median(results.silent);
  const s = median(results.show);
  console.log(`whole browser, median of ${turns}: show ${s.toFixed(1)}%, floor ${f.toFixed(1)}% ` +
              `(ratio ${(s / f).toFixed(2)}), floor without sound ${q.toFixed(1)}% ` +
              `(ratio ${(s / q).toFixed(2)}); the show's load time ${loadMs.map(Math.round).join(', ')} ms`);
} finally {
  await chromium.close();
  show.close();
  floor.close();
}
