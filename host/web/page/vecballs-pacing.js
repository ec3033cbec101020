// How the page's frames meet the display. The browser calls requestAnimationFrame once a
// refresh; the interval's robust median over the last second is the refresh. When it is
// within 1% of the machine's retrace rate, or of a whole multiple of it, the animation frames
// drive the program: each one (or every Nth) wakes it from its wait, it runs on to its next
// retrace and the picture that retrace shows is drawn at once, in the same animation frame:
// every frame once, one wake-up a refresh. Otherwise (another refresh, a background tab that
// gets no animation frames) the program's waits are timers and each animation frame draws the
// newest picture. ?lock=0 keeps the timers always.
'use strict';

window.vecballsPacing = (() => {
  const kTolerance = 0.01;
  const kMaxMultiple = 4;
  const kKeep = 60;          // intervals in the median: about a second
  const kRecheck = 30;       // animation frames between two looks at the median
  const kRegular = 0.8;      // the share of intervals near the median that makes a refresh
  const kGapMs = 100;        // no animation frame for this long: a background tab
  const kSettleMs = 1000;    // the figures count from this long after the first picture

  const params = new URLSearchParams(location.search);
  const lockWanted = params.get('lock') !== '0';

  // For tests and curious people: window.vecballs shows these.
  const info = {
    refreshHz: 0,
    retraceHz: 0,
    locked: false,
    multiple: 0,
    clockScale: 1,
    framesPresented: 0,   // pictures drawn, after the first second
    repeated: 0,          // animation frames in a graphics mode without a new picture
    neverPresented: 0,    // program frames replaced before they were drawn
    lockOff: !lockWanted,
  };

  let draw = () => false;   // the page's: draws the newest picture, true if it was new
  let graphics = false;     // a graphics mode shows pictures
  let intervals = [];
  let lastFrameAt = 0;
  let sinceCheck = 0;
  let frameCount = 0;
  let pending = null;       // the program's wait, while locked
  let watchdog = 0;         // looks for animation frames that stopped, while locked
  let undrawn = false;      // a program frame not drawn yet
  let drawnThisRefresh = false;
  let countFrom = Infinity;

  function median(values) {
    const sorted = values.slice().sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
  }

  function choose() {
    info.locked = false;
    info.multiple = 0;
    info.clockScale = 1;
    if (intervals.length < kRecheck || !info.retraceHz) return;
    const m = median(intervals);
    const near = intervals.filter((d) => Math.abs(d - m) < 0.1 * m).length;
    if (near < kRegular * intervals.length) return;
    info.refreshHz = 1000 / m;
    for (let n = 1; n <= kMaxMultiple; ++n) {
      const scale = info.refreshHz / (n * info.retraceHz);
      if (Math.abs(scale - 1) <= kTolerance) {
        info.multiple = n;
        info.clockScale = scale;
        info.locked = lockWanted;
        return;
      }
    }
  }

  function wake() {
    const done = pending;
    pending = null;
    if (done) done();
  }

  // No animation frame for kGapMs while the program waits for one: the tab went to the
  // background, and the timers take over. One timer for many waits, not one for each.
  function watch() {
    watchdog = 0;
    if (!pending) return;
    const late = performance.now() - lastFrameAt;
    if (late < kGapMs) {
      watchdog = setTimeout(watch, kGapMs - late);
      return;
    }
    intervals = [];
    choose();
    wake();
  }

  function onAnimationFrame(now) {
    if (lastFrameAt > 0) {
      const interval = now - lastFrameAt;
      if (interval > kGapMs) {
        // Frames came back after a pause: measured afresh.
        intervals = [];
        sinceCheck = 0;
        choose();
      } else {
        intervals.push(interval);
        if (intervals.length > kKeep) intervals.shift();
        if (++sinceCheck >= kRecheck || (!info.locked && intervals.length === kRecheck)) {
          sinceCheck = 0;
          choose();
        }
      }
    }
    lastFrameAt = now;
    ++frameCount;
    if (pending && !(info.locked && graphics)) wake();
    if (graphics && now >= countFrom && !drawnThisRefresh) ++info.repeated;
    drawnThisRefresh = false;
    if (info.locked && graphics) {
      // Every Nth refresh wakes the program; it draws its next picture in this frame.
      if (frameCount % info.multiple === 0) wake();
    } else {
      present(now);
    }
    requestAnimationFrame(onAnimationFrame);
  }

  function present(now) {
    if (draw()) {
      drawnThisRefresh = true;
      undrawn = false;
      if (countFrom === Infinity) countFrom = now + kSettleMs;
      if (now >= countFrom) ++info.framesPresented;
    }
  }

  // The program waits `ms` (or until `done` is called by someone else, a typed line).
  function schedule(ms, done) {
    if (info.locked && graphics) {
      pending = done;
      if (!watchdog) watchdog = setTimeout(watch, kGapMs);
      return;
    }
    setTimeout(done, ms);
  }

  // A program frame at a retrace, the retrace period in ms.
  function frameShown(periodMs) {
    info.retraceHz = 1000 / periodMs;
    if (undrawn && performance.now() >= countFrom) ++info.neverPresented;
    undrawn = true;
    if (info.locked && graphics) present(performance.now());
  }

  // What the program's real clock runs at: the lock's scale, 0 for the host's pace.
  function scale() {
    return info.locked && graphics ? info.clockScale : 0;
  }

  function setGraphics(on) {
    graphics = on;
    if (!on) wake();
  }

  function start(drawFunction) {
    draw = drawFunction;
    requestAnimationFrame(onAnimationFrame);
  }

  // ?stats=1: a small line under the picture with the figures, the sound's from `audio()`
  // (the worklet's last report, or null).
  function showStats(after, audio) {
    const line = document.createElement('div');
    line.id = 'stats';
    line.style.cssText = 'font: 12px monospace; white-space: pre; margin: 4px 0; opacity: 0.8';
    after.after(line);
    const ms = (s) => (1000 * s).toFixed(1);
    setInterval(() => {
      const a = audio();
      line.textContent = 'display ' + info.refreshHz.toFixed(2) + ' Hz, retraces ' +
          info.retraceHz.toFixed(2) + ' Hz, ' +
          (info.locked ? 'locked ' + info.multiple + ':1, clock ' + info.clockScale.toFixed(5) :
                         info.lockOff ? 'not locked (lock=0)' : 'not locked') +
          '; drawn ' + info.framesPresented + ', repeated ' + info.repeated + ', never drawn ' +
          info.neverPresented +
          (a ? '; sound ' + a.outputRate + ' Hz, queue ' + ms(a.fillMin) + '/' + ms(a.fillMean) +
               '/' + ms(a.fillMax) + ' ms, ' + a.underruns + ' dry' : '');
    }, 500);
  }

  return {info, start, schedule, frameShown, scale, setGraphics, showStats};
})();
