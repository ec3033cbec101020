// The X-ray view on the page: the button and the keys (F2 opens and closes the view; while it
// is open P pauses the machine and resumes it, N runs it on by one frame while paused), and
// the second canvas the program draws the view into. The program asks for the view's state
// at each retrace and hands over its pictures through Module.vbHost.xray
// (host/web/web_xray.cpp). The keys never reach the program: this script sees them first.
'use strict';

window.vecballsXray = (() => {
  // Pictures of the view at most this often: drawing one takes the program a few ms.
  const kPictureMs = 50;
  const kOpen = 1;
  const kPaused = 2;
  const kStep = 4;
  const kPicture = 8;

  const button = document.getElementById('xray-button');
  const canvas = document.getElementById('xray');
  const context = canvas.getContext('2d', {alpha: false});
  let image = null;
  let open = false;
  let paused = false;
  let step = false;
  let lastPicture = -Infinity;
  let wantPicture = false;  // a change the picture should show at once

  // For tests and curious people: window.vecballsXray.info.
  const info = {open: false, paused: false, pictures: 0, steps: 0};

  function update() {
    info.open = open;
    info.paused = paused;
    canvas.hidden = !open;
    button.setAttribute('aria-pressed', String(open));
    button.textContent = open ? (paused ? 'X-ray (paused)' : 'X-ray on') : 'X-ray';
  }

  function setOpen(on) {
    open = on;
    if (!on) paused = false;
    wantPicture = true;
    update();
  }

  function onKey(event) {
    const view = event.code === 'F2' || (open && (event.code === 'KeyP' || event.code === 'KeyN'));
    if (!view) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.type !== 'keydown' || event.repeat) return;
    if (event.code === 'F2') {
      setOpen(!open);
    } else if (event.code === 'KeyP') {
      paused = !paused;
      wantPicture = true;
      update();
    } else if (paused) {
      step = true;
      ++info.steps;
    }
  }

  // Before the page's own listeners, so that these keys go no further.
  window.addEventListener('keydown', onKey, true);
  window.addEventListener('keyup', onKey, true);
  button.addEventListener('click', () => setOpen(!open));
  update();

  return {
    info,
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
      if (step) {
        flags |= kStep;
        step = false;
        wantPicture = true;
      }
      const now = performance.now();
      if (open && (wantPicture || now - lastPicture >= kPictureMs)) flags |= kPicture;
      return flags;
    },
    // The view's RGBA bytes, valid during this call only.
    picture(bytes, width, height) {
      if (!image || image.width !== width || image.height !== height) {
        canvas.width = width;
        canvas.height = height;
        image = context.createImageData(width, height);
      }
      image.data.set(bytes);
      context.putImageData(image, 0, 0);
      lastPicture = performance.now();
      wantPicture = false;
      ++info.pictures;
    },
  };
})();
