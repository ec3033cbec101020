// The X-ray view on the page: its button and keys (F2 opens and closes the view; while it is
// open P pauses the machine and resumes it, N runs it on by one frame while paused, V shows
// one plane at a time, E puts a sentence under each panel; the seeks: Left and Right a frame
// back and forth while paused, with Shift 5 s, Home the start, and a click on the timeline
// along the view's bottom the moment under it), the same as buttons for touch, and the canvas
// the program draws the view into. The program asks for the view's state and the seek asked
// for at each retrace and hands over its pictures through Module.vbHost.xray
// (host/web/web_xray.cpp). The keys never reach the program: this script sees them first.
//
// Where the page is wide enough the view stands beside the picture, else below it, scrolled
// into sight; it is fitted to the room left on the screen, by whole steps of device pixels
// where they fit, else averaged down. Where even that would leave it too small to read (a
// phone held upright), it shows one panel at a time.
'use strict';

window.vecballsXray = (() => {
  // Pictures of the view at most this often: drawing one takes the program a few ms.
  const kPictureMs = 50;
  const kOpen = 1;
  const kPaused = 2;
  const kStep = 4;
  const kPicture = 8;
  const kPlaneShift = 4;
  const kExplain = 128;
  // The least share of its own size the whole view is shown at beside the picture, or below
  // it before one panel at a time is shown instead.
  const kBesideScale = 0.7;
  const kWholeScale = 0.6;
  const kPictureRoom = 320 + 40;  // the picture at its own size and the margins around it
  const kShortScreen = 600;
  const kPanelNames = ['Video memory', 'Palette', 'Registers', 'Sound', 'Channels', 'Module',
    'Frame time', 'Keys'];
  // The program's seek controls (host::SeekStep), and a click on the timeline at x: 1000 + x.
  const kSeekSteps = {frameBack: 0, frameForward: 1, back: 2, forward: 3, start: 4};
  const kTimelineClick = 1000;

  const $ = (id) => document.getElementById(id);
  const button = $('xray-button');
  const room = $('room');
  const box = $('xray-box');
  const canvas = $('xray');
  const note = $('xray-note');
  const context = canvas.getContext('2d', {alpha: false});
  // The program's picture at its own size; the canvas on the page shows it fitted.
  const source = document.createElement('canvas');
  const sourceContext = source.getContext('2d', {alpha: false});
  let image = null;
  let panels = [];  // each panel's [x, y, w, h] in the picture
  let timeline = null;  // the timeline strip's [x, y, w, h] in the picture
  let seekAsked = -1;  // for the program's next look: a step, or a click on the timeline
  let open = false;
  let paused = false;
  let steps = 0;  // frames asked for by N or Step, not yet run
  let plane = -1;
  let explain = false;
  let onePanel = null;  // null: as the room decides; true or false: as the visitor chose
  let panel = 0;
  let lastPicture = -Infinity;
  let wantPicture = false;  // a change the picture should show at once
  let bringIntoSight = false;  // scroll the view into sight once it is laid out

  // For tests and curious people: window.vecballsXray.info.
  const info = {open: false, paused: false, pictures: 0, steps: 0, plane: -1, explain: false,
    beside: false, onePanel: false, panel: 0, ended: null, scale: 0, panels: [], timeline: null,
    seeks: 0, lastSeek: -1, seekMs: null};
  let seekStarted = null;  // when the program took the last seek asked for

  function update() {
    Object.assign(info, {open, paused, plane, explain, panel});
    box.hidden = !open;
    button.setAttribute('aria-pressed', String(open));
    button.textContent = open ? (paused ? 'X-ray (paused)' : 'X-ray on') : 'X-ray';
    $('xray-pause').textContent = paused ? 'Go on (P)' : 'Pause (P)';
    $('xray-pause').setAttribute('aria-pressed', String(paused));
    $('xray-step').disabled = !paused;
    $('xray-frame-back').disabled = !paused;
    $('xray-frame-forward').disabled = !paused;
    $('xray-explain').setAttribute('aria-pressed', String(explain));
    for (const b of box.querySelectorAll('[data-plane]')) {
      b.setAttribute('aria-pressed', String(Number(b.dataset.plane) === plane));
    }
  }

  function changed() {
    wantPicture = true;
    update();
  }

  function setOpen(on) {
    open = on;
    if (!on) {
      paused = false;
      steps = 0;
    }
    bringIntoSight = on;
    changed();
    layOut();
  }

  function togglePause() {
    if (!open) return;
    paused = !paused;
    steps = 0;
    changed();
  }

  function stepOne() {
    if (!paused) return;
    ++steps;
    ++info.steps;
  }

  // A seek for the program's next look (the last one asked wins); a frame at a time only
  // while paused.
  function askSeek(asked) {
    if (!open) return;
    const frame = asked === kSeekSteps.frameBack || asked === kSeekSteps.frameForward;
    if (frame && !paused) return;
    seekAsked = asked;
    info.lastSeek = asked;
    ++info.seeks;
    wantPicture = true;
  }

  // A click on the canvas: on the timeline, its moment.
  function clickView(event) {
    if (!timeline || !image) return;
    const r = canvas.getBoundingClientRect();
    const x = shown[0] + (event.clientX - r.left) / r.width * shown[2];
    const y = shown[1] + (event.clientY - r.top) / r.height * shown[3];
    const [tx, ty, tw, th] = timeline;
    if (x >= tx && x < tx + tw && y >= ty && y < ty + th) {
      askSeek(kTimelineClick + Math.floor(x));
    }
  }

  function nextPlane() {
    plane = plane === 3 ? -1 : plane + 1;
    changed();
  }

  function toggleExplain() {
    explain = !explain;
    changed();
  }

  // ---- Fitting ---------------------------------------------------------------------------

  function viewSize() {
    return image ? [image.width, image.height] : [1276, 894];
  }

  // The size of w x h that fits the room, in CSS pixels a pixel of the view: by whole
  // steps of device pixels where two or more fit (a step lost is then at most a third),
  // else all the room there is.
  function fitScale(w, h, roomW, roomH) {
    const ratio = window.devicePixelRatio || 1;
    const fits = Math.min(roomW / w, roomH / h) * ratio;
    return (fits >= 2 ? Math.floor(fits) : fits) / ratio;
  }

  // The page fits its picture to the room the view leaves it.
  let layingOut = false;
  function fitPage() {
    layingOut = true;
    window.dispatchEvent(new Event('resize'));
    layingOut = false;
  }

  function layOut() {
    if (!open) {
      room.classList.remove('beside');
      fitPage();
      return;
    }
    const [w, h] = viewSize();
    const width = document.documentElement.clientWidth;
    let bar = note.hidden ? 0 : note.getBoundingClientRect().height;
    for (const b of box.querySelectorAll('.xray-bar')) bar += b.getBoundingClientRect().height;
    const beside = (width - kPictureRoom) / w >= kBesideScale;
    room.classList.toggle('beside', beside);
    const top = beside ? room.getBoundingClientRect().top + window.scrollY : 0;
    // A screen too short for the view (a phone turned sideways) gives it its width: the
    // page scrolls, and fingers zoom.
    const short = window.innerHeight < kShortScreen;
    const roomH = short && !beside ? Infinity : window.innerHeight - top - bar - 24;
    const roomW = beside ? width - kPictureRoom : width - 12;
    const whole = fitScale(w, h, roomW, roomH);
    const single = onePanel === null ? !beside && whole < kWholeScale : onePanel;
    info.beside = beside;
    info.onePanel = single;
    $('xray-panels').hidden = !single;
    $('xray-one').textContent = single ? 'All panels' : 'One panel';
    let [sx, sy, sw, sh] = [0, 0, w, h];
    if (single && panels.length > panel) {
      [sx, sy, sw, sh] = panels[panel];
      // A little of the view's background around the panel.
      [sx, sy, sw, sh] = [sx - 4, sy - 4, sw + 8, sh + 8];
      $('xray-panel-name').textContent = kPanelNames[panel] || '';
    }
    const scale = single ? fitScale(sw, sh, roomW, roomH) : whole;
    info.scale = scale;
    // Whole CSS pixels on the page, as many device pixels as they cover in the canvas.
    const ratio = window.devicePixelRatio || 1;
    const cssW = Math.max(1, Math.floor(sw * scale)), cssH = Math.max(1, Math.floor(sh * scale));
    const cw = Math.round(cssW * ratio), ch = Math.round(cssH * ratio);
    if (canvas.width !== cw || canvas.height !== ch) {
      canvas.width = cw;
      canvas.height = ch;
    }
    canvas.style.width = cssW + 'px';
    canvas.style.height = cssH + 'px';
    present(sx, sy, sw, sh);
    fitPage();
    // Once it has its size: the page scrolls as little as it takes to show all of it.
    if (bringIntoSight && image) {
      bringIntoSight = false;
      box.scrollIntoView({block: 'nearest'});
    }
  }

  let shown = [0, 0, 0, 0];
  function present(sx, sy, sw, sh) {
    if (sx !== undefined) shown = [sx, sy, sw, sh];
    if (!image) return;
    // Whole steps stay sharp; any other size is averaged.
    context.imageSmoothingEnabled = canvas.width % shown[2] !== 0;
    context.imageSmoothingQuality = 'high';
    context.fillStyle = '#101018';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(source, shown[0], shown[1], shown[2], shown[3], 0, 0, canvas.width,
                      canvas.height);
  }

  // ---- Keys and buttons ------------------------------------------------------------------

  function onKey(event) {
    const keys = ['KeyP', 'KeyN', 'KeyV', 'KeyE', 'ArrowLeft', 'ArrowRight', 'Home',
      'ShiftLeft', 'ShiftRight'];
    const view = event.code === 'F2' || (open && keys.includes(event.code));
    if (!view) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.type !== 'keydown') return;
    // A held arrow goes on seeking; the other keys act once.
    if (event.code === 'ArrowLeft' || event.code === 'ArrowRight') {
      const back = event.code === 'ArrowLeft';
      askSeek(event.shiftKey ? (back ? kSeekSteps.back : kSeekSteps.forward) :
                               (back ? kSeekSteps.frameBack : kSeekSteps.frameForward));
      return;
    }
    if (event.repeat) return;
    if (event.code === 'F2') setOpen(!open);
    else if (event.code === 'KeyP') togglePause();
    else if (event.code === 'KeyN') stepOne();
    else if (event.code === 'KeyV') nextPlane();
    else if (event.code === 'KeyE') toggleExplain();
    else if (event.code === 'Home') askSeek(kSeekSteps.start);
  }

  // Before the page's own listeners, so that these keys go no further.
  window.addEventListener('keydown', onKey, true);
  window.addEventListener('keyup', onKey, true);
  window.addEventListener('resize', () => {
    if (open && !layingOut) layOut();
  });
  button.addEventListener('click', () => setOpen(!open));
  $('xray-pause').addEventListener('click', togglePause);
  $('xray-step').addEventListener('click', stepOne);
  $('xray-explain').addEventListener('click', toggleExplain);
  for (const [id, step] of [['xray-start', 'start'], ['xray-back', 'back'],
    ['xray-frame-back', 'frameBack'], ['xray-frame-forward', 'frameForward'],
    ['xray-forward', 'forward']]) {
    $(id).addEventListener('click', () => askSeek(kSeekSteps[step]));
  }
  canvas.addEventListener('click', clickView);
  for (const b of box.querySelectorAll('[data-plane]')) {
    b.addEventListener('click', () => {
      plane = Number(b.dataset.plane);
      changed();
    });
  }
  const turn = (by) => {
    panel = (panel + by + kPanelNames.length) % kPanelNames.length;
    bringIntoSight = true;
    update();
    layOut();
  };
  $('xray-prev').addEventListener('click', () => turn(-1));
  $('xray-next').addEventListener('click', () => turn(1));
  $('xray-one').addEventListener('click', () => {
    onePanel = !info.onePanel;
    layOut();
  });
  update();

  return {
    info,
    source,
    // Opens the view paused (a link to a moment of a recording arrives there).
    openPaused() {
      paused = true;
      setOpen(true);
    },
    // The program's questions, at each retrace and while paused.
    state() {
      let flags = 0;
      if (open) flags |= kOpen;
      if (paused) flags |= kPaused;
      // One frame for each step asked for, however close together they came.
      if (steps > 0) {
        flags |= kStep;
        --steps;
        wantPicture = true;
      }
      flags |= (plane + 1) << kPlaneShift;
      if (explain) flags |= kExplain;
      const now = performance.now();
      if (open && (wantPicture || now - lastPicture >= kPictureMs)) flags |= kPicture;
      return flags;
    },
    // The seek asked for since the program's last look, once: -1 for none.
    takeSeek() {
      const asked = open ? seekAsked : -1;
      seekAsked = -1;
      if (asked >= 0) seekStarted = performance.now();
      return asked;
    },
    // The program showed a frame: the first after a seek tells how long the seek took.
    frameShown() {
      if (seekStarted === null) return;
      info.seekMs = performance.now() - seekStarted;
      seekStarted = null;
    },
    // The view's RGBA bytes and its panels' places, valid during this call only.
    picture(bytes, width, height, places) {
      const resized = !image || image.width !== width || image.height !== height;
      if (resized) {
        source.width = width;
        source.height = height;
        image = sourceContext.createImageData(width, height);
      }
      image.data.set(bytes);
      sourceContext.putImageData(image, 0, 0);
      panels = [];
      for (let i = 0; i + 3 < places.length; i += 4) panels.push(places.slice(i, i + 4));
      // The last place is the timeline's.
      timeline = panels.length > kPanelNames.length ? panels.pop() : null;
      info.panels = panels;
      info.timeline = timeline;
      lastPicture = performance.now();
      wantPicture = false;
      ++info.pictures;
      if (resized) layOut();
      else present();
    },
    // The page's word that a run began or ended.
    started() {
      info.ended = null;
      note.hidden = true;
      if (open) layOut();
    },
    ended(code) {
      info.ended = code;
      paused = false;
      update();
      note.textContent = 'The program has ended (exit status ' + code +
          '): the view holds its last moment. Run again starts it anew.';
      note.hidden = false;
      if (open) layOut();
    },
  };
})();
