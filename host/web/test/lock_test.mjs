// The page's frames against the browser's refresh, in headless chromium: 20 s into the show,
// with the animation frames locked to the machine's retraces, at most one program frame never
// drawn and at most one animation frame without a new picture, and the sound's worklet never
// dry after the sound started. The figures are the page's own (window.vecballs.pacing and the
// worklet's report); the browser's refresh is whatever headless chromium gives.
//   node lock_test.mjs SITE_DIR
import assert from 'node:assert/strict';
import {launch, serve} from './browser.mjs';

const site = process.argv[2] || 'build/web';
const kSeconds = 20;

const server = await serve(site);
const chromium = await launch();
let failed = false;
try {
  const page = await chromium.browser.newPage();
  await page.setViewport({width: 1024, height: 820});
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(server.origin + '/?answers=n,y,7', {waitUntil: 'load'});
  await page.click('#monitor');  // the gesture that starts the sound
  const look = () => page.evaluate(() => ({
    pacing: {...window.vecballs.pacing},
    audio: window.vecballs.audio,
    audioState: window.vecballs.audioState,
    audioRate: window.vecballs.audioRate,
    mode: window.vecballs.mode,
    framesShown: window.vecballs.framesShown,
  }));
  const start = Date.now();
  let seen = await look();
  // Into the show, the lock taken and the sound playing for a while.
  while (!(seen.mode !== 3 && seen.framesShown > 180 && seen.pacing.locked && seen.audio &&
           seen.audio.nonSilent > 8000)) {
    if (Date.now() - start > 60000) throw new Error('no locked show with sound: ' + JSON.stringify(seen));
    await new Promise((r) => setTimeout(r, 200));
    seen = await look();
  }
  const before = seen;
  await new Promise((r) => setTimeout(r, kSeconds * 1000));
  const after = await look();
  const p0 = before.pacing;
  const p1 = after.pacing;
  const figures = {
    refreshHz: p1.refreshHz.toFixed(3),
    retraceHz: p1.retraceHz.toFixed(3),
    locked: p1.locked,
    clockScale: p1.clockScale.toFixed(5),
    drawn: p1.framesPresented - p0.framesPresented,
    neverDrawn: p1.neverPresented - p0.neverPresented,
    repeated: p1.repeated - p0.repeated,
    audioRate: after.audioRate,
    dry: after.audio.underruns - before.audio.underruns,
    queueMs: [after.audio.fillMin, after.audio.fillMean, after.audio.fillMax].map(
        (s) => (1000 * s).toFixed(1)).join(' / '),
    maxTrim: (100 * after.audio.maxTrim).toFixed(3) + '%',
    pace: after.audio.pace.toFixed(1),
  };
  console.log('over ' + kSeconds + ' s of show: ' + JSON.stringify(figures));
  assert.ok(p1.locked, 'the lock was lost');
  assert.ok(figures.drawn >= kSeconds * 59 - 5, 'only ' + figures.drawn + ' pictures drawn');
  assert.ok(figures.neverDrawn <= 1, figures.neverDrawn + ' program frames never drawn');
  assert.ok(figures.repeated <= 1, figures.repeated + ' animation frames without a new picture');
  assert.equal(figures.dry, 0, 'the worklet ran dry ' + figures.dry + ' times');
  assert.deepEqual(problems, []);
  console.log('PASS');
} catch (e) {
  console.log('FAIL: ' + e.message);
  failed = true;
} finally {
  await chromium.close();
  server.close();
}
process.exit(failed ? 1 : 0);
