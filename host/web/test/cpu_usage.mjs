// The processor time the page takes in the show, in headless chromium: every process of
// the browser, sampled from /proc over SECONDS of the show once the picture runs.
//   node cpu_usage.mjs SITE_DIR [SECONDS] [PAGE.png]
// Prints the load time, the share of one core of the renderer (the page's script, the
// program and its drawing), of the audio service and of the whole browser, and the
// worklet's figures. A measurement, not a test: it asserts nothing.
import {browserCpu, cpuSpent, launch, serve} from './browser.mjs';

const site = process.argv[2] || 'build/web';
const seconds = Number(process.argv[3] || 30);
const screenshot = process.argv[4] || '';
const server = await serve(site);
const chromium = await launch();
try {
  const page = await chromium.browser.newPage();
  await page.setViewport({width: 1024, height: 820});
  const start = Date.now();
  await page.goto(server.origin + '/?answers=n,y,7', {waitUntil: 'load'});
  await page.click('#monitor');  // the gesture that starts the sound
  while (!(await page.evaluate(() => window.vecballs.framesShown > 120))) {
    if (Date.now() - start > 60000) throw new Error('the show did not start');
    await new Promise((r) => setTimeout(r, 100));
  }
  const loadMs = await page.evaluate(() => window.vecballs.loadMs);
  const pid = chromium.browser.process().pid;
  const before = browserCpu(pid);
  const frames0 = await page.evaluate(() => [window.vecballs.framesShown, window.vecballs.framesDrawn]);
  const t0 = process.hrtime.bigint();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = browserCpu(pid);
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  const end = await page.evaluate(() => ({
    frames: [window.vecballs.framesShown, window.vecballs.framesDrawn],
    audio: window.vecballs.audio,
    audioState: window.vecballs.audioState,
    latencyMs: window.vecballs.latencyMs,
    mode: window.vecballs.mode,
  }));
  if (screenshot) await page.screenshot({path: screenshot});
  const {total, kinds} = cpuSpent(before, after);
  const share = (kind) => (100 * kinds[kind] / wall).toFixed(1);
  console.log(`load time (script start to program running): ${Math.round(loadMs)} ms`);
  console.log(`over ${wall.toFixed(1)} s of the show, share of one core:`);
  for (const k of Object.keys(kinds).sort()) console.log(`  ${k.padEnd(14)} ${share(k)}%`);
  console.log(`  ${'all'.padEnd(14)} ${(100 * total / wall).toFixed(1)}%`);
  console.log(`frames shown by the program: ${((end.frames[0] - frames0[0]) / wall).toFixed(1)}/s, ` +
      `drawn on the canvas: ${((end.frames[1] - frames0[1]) / wall).toFixed(1)}/s`);
  console.log(`sound: ${end.audioState}, delay to the speaker ${Math.round(end.latencyMs)} ms, ` +
      `worklet ${JSON.stringify(end.audio)}`);
  console.log(`still in the show: ${end.mode !== 3}`);
} finally {
  await chromium.close();
  server.close();
}
