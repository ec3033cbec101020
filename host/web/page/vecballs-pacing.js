// How the page's frames meet the display. The browser calls requestAnimationFrame once a
// refresh; the refresh is measured from those calls (createRefreshMeter, below). When it is
// within 1% of the machine's retrace rate, or of a whole multiple of it, the animation frames
// drive the program: each one (or every Nth) wakes it from its wait, it runs on to its next
// retrace and the picture that retrace shows is drawn at once, in the same animation frame:
// every frame once, one wake-up a refresh. Otherwise (another refresh, a hidden tab that
// gets no animation frames) the program's waits are timers and each animation frame draws the
// newest picture. ?lock=0 keeps the timers always.
'use strict';

// The display's refresh from the intervals between animation frames: each is a whole number
// of refreshes (two where the browser skipped one), and the estimate is the span of a recent
// run of them over the refreshes in it, so that the timestamps' rounding (0.1 ms in most
// browsers) and their jitter average out. Every kCheck intervals the median of each one
// over its count is held against the estimate; one well off it (another display) measures
// afresh from the median interval. Pure: the page's clock comes in as the intervals.
function createRefreshMeter() {
  const kKeep = 600;     // intervals in the span: about 10 s at 60 Hz
  const kCheck = 30;     // intervals between looks for another rate
  const kAgree = 0.03;   // a look this far off the estimate measures afresh
  const kMaxCount = 8;   // longer intervals say nothing of the refresh
  const kNear = 0.1;     // a regular interval is whole refreshes within this share of one
  let period = 0;        // ms, 0 while unknown
  // The run in the span, with the refreshes of each: a ring of kKeep, the oldest at `first`.
  const intervals = new Float64Array(kKeep);
  const counts = new Uint8Array(kKeep);
  let first = 0;
  let size = 0;
  let span = 0;
  let refreshes = 0;
  let recent = [];       // the intervals since the last look
  let regularShare = 0;  // of the intervals at the last look, the regular ones
  let fresh = 0;         // intervals since the last gap

  function median(values) {
    const sorted = values.slice().sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
  }

  // The interval into the span, as the whole number of refreshes the estimate makes of it.
  function take(interval) {
    const count = Math.round(interval / period);
    if (count < 1 || count > kMaxCount) return;
    let at = (first + size) % kKeep;
    if (size === kKeep) {
      span -= intervals[first];
      refreshes -= counts[first];
      at = first;
      first = (first + 1) % kKeep;
    } else {
      ++size;
    }
    intervals[at] = interval;
    counts[at] = count;
    span += interval;
    refreshes += count;
    // A short run says little yet: the estimate moves to it as the run grows.
    if (size >= kCheck) period = span / refreshes;
  }

  // True when the recent intervals start the span afresh (they are in it then).
  function look() {
    const each = recent.map((d) => {
      const n = period > 0 ? Math.round(d / period) : 0;
      return n >= 1 ? d / n : 0;
    });
    const afresh = period <= 0 || Math.abs(median(each) - period) > kAgree * period;
    if (afresh) {
      period = median(recent);
      first = size = 0;
      span = refreshes = 0;
      for (const d of recent) take(d);
    }
    regularShare = recent.filter((d) => {
      const n = Math.round(d / period);
      return n >= 1 && n <= kMaxCount && Math.abs(d - n * period) < kNear * period;
    }).length / recent.length;
    recent = [];
    return afresh;
  }

  return {
    // The time from the last animation frame to this one, in ms.
    add(interval) {
      ++fresh;
      recent.push(interval);
      if (recent.length === kCheck && look()) return;
      if (period > 0) take(interval);
    },
    // No animation frames for a while: the next look comes kCheck intervals after them, and
    // until it the display is not known to be the same.
    gap() {
      recent = [];
      fresh = 0;
    },
    hz: () => (period > 0 ? 1000 / period : 0),
    // Measured since the last gap, with most intervals whole refreshes long (the browser
    // may miss some on a busy machine).
    settled: () => fresh >= kCheck && period > 0 && regularShare >= 0.8,
  };
}

if (typeof window !== 'undefined') window.vecballsPacing = (() => {
  const kTolerance = 0.01;
  const kMaxMultiple = 4;
  const kRecheck = 30;       // animation frames between two looks at the refresh
  const kGapMs = 100;        // no animation frame for this long: a hidden tab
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
  const meter = createRefreshMeter();
  let lastFrameAt = 0;
  let sinceCheck = 0;
  let pending = null;       // the program's wait, while locked
  let watchdog = 0;         // looks for animation frames that stopped, while locked
  let undrawn = false;      // a program frame not drawn yet
  let frameDueAt = 0;       // the host's moment of the program's last frame, by its clock
  let drawnThisRefresh = false;
  let countFrom = Infinity;

  function choose() {
    info.locked = false;
    info.multiple = 0;
    info.clockScale = 1;
    if (!meter.settled() || !info.retraceHz) return;
    info.refreshHz = meter.hz();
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

  // No animation frames for now: the timers take over until they come back and the
  // refresh is measured again.
  function lose() {
    meter.gap();
    sinceCheck = 0;
    choose();
    wake();
  }

  // No animation frame for kGapMs while the program waits for one (a browser that hid the
  // page without saying so): the timers take over. One timer for many waits, not one for
  // each.
  function watch() {
    watchdog = 0;
    if (!pending) return;
    const late = performance.now() - lastFrameAt;
    if (late < kGapMs) {
      watchdog = setTimeout(watch, kGapMs - late);
      return;
    }
    lose();
  }

  function onAnimationFrame(now) {
    if (lastFrameAt > 0) {
      const interval = now - lastFrameAt;
      if (interval > kGapMs) {
        // Frames came back after a pause: measured again before the lock.
        meter.gap();
        sinceCheck = 0;
        choose();
      } else {
        meter.add(interval);
        if (++sinceCheck >= kRecheck) {
          sinceCheck = 0;
          choose();
        }
      }
    }
    lastFrameAt = now;
    if (pending && !(info.locked && graphics)) wake();
    if (graphics && now >= countFrom && !drawnThisRefresh) ++info.repeated;
    drawnThisRefresh = false;
    if (info.locked && graphics) {
      // The refresh before the program's next retrace is due wakes it (every Nth), and it
      // draws that picture in this frame. A program ahead of its time (it ran through frames
      // at once, computing with nothing new to show, as the PC would) waits meanwhile.
      if (now >= frameDueAt + (info.multiple - 1.5) * 1000 / info.refreshHz) wake();
    } else {
      present(now);
    }
    requestAnimationFrame(onAnimationFrame);
  }

  function present(now) {
    const again = drawnThisRefresh;
    if (draw()) {
      drawnThisRefresh = true;
      undrawn = false;
      if (countFrom === Infinity) countFrom = now + kSettleMs;
      // A second picture in one refresh replaces the first before the display shows it.
      if (now >= countFrom) {
        if (again) {
          ++info.neverPresented;
        } else {
          ++info.framesPresented;
        }
      }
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

  // The program's last frame is due `leadMs` from now by its real clock.
  function frameDue(leadMs) {
    frameDueAt = performance.now() + leadMs;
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
    // A hidden page gets no animation frames: the timers take over at once, before the
    // program has waited for a frame that does not come.
    document.addEventListener('visibilitychange', () => {
      if (document.hidden) lose();
    });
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

  return {info, start, schedule, frameShown, frameDue, scale, setGraphics, showStats};
})();

if (typeof module !== 'undefined') module.exports = {createRefreshMeter};
