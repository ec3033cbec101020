// The run's recording on the page: "Save recording" downloads it (the program hands the page
// its text when asked, and at its end), a recording dropped on the page or chosen with
// "Recording..." is replayed, and "Link to this moment" copies an address that replays the
// run up to now: #recording=TEXT&t=SECONDS after the page's own address, the recording's text
// in base64url. Opened at t, the run goes there on the virtual clock's pace, then waits
// there, paused, with the X-ray view open. The program asks through Module.vbHost.recording
// (host/web/web_host.cpp).
'use strict';

window.vecballsRecording = (() => {
  const kExtension = '.vbr';
  let wanted = null;       // 'save' or 'link' while the page waits for the program's text
  let last = null;         // the text of the run that ended
  let replay = null;       // bytes to replay at the next start
  let openAt = null;       // seconds, with a replay from a link
  let restart = () => {};  // the page's: starts the program over
  // reachedMs: from the program's start to the moment of a link it opened (a seek from
  // power-on there).
  const info = {saved: 0, linked: 0, opened: 0, lastLink: null, reachedMs: null};
  let startedAt = 0;

  function toBase64Url(text) {
    const bytes = new TextEncoder().encode(text);
    let binary = '';
    for (const b of bytes) binary += String.fromCharCode(b);
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }

  function download(text) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    link.download = 'vecballs-' + new Date().toISOString().replace(/[:.]/g, '-') + kExtension;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    ++info.saved;
  }

  // The moment the recording ends at, in seconds: its end line's.
  function endSeconds(text) {
    const end = text.split('\n').find((line) => line.startsWith('end '));
    return end ? Number(end.split(' ')[1]) / 1e9 : 0;
  }

  function copyLink(text) {
    // The checks make a link long and prove nothing a replay needs to reach the moment; the
    // stop would end the run there, where it is to wait and then go on.
    const lines = text.split('\n').filter((line) => !line.startsWith('check ') &&
                                                   !line.startsWith('stop '));
    const address = location.origin + location.pathname + location.search + '#recording=' +
        toBase64Url(lines.join('\n')) + '&t=' + endSeconds(text).toFixed(3);
    info.lastLink = address;
    ++info.linked;
    if (navigator.clipboard) navigator.clipboard.writeText(address).catch(() => {});
  }

  function deliver(text, final) {
    if (final) last = text;
    if (wanted === 'save') download(text);
    if (wanted === 'link') copyLink(text);
    wanted = null;
  }

  function ask(what) {
    wanted = what;
    // After the run's end the program asks nothing more: its last text is the answer.
    const ended = window.vecballs && window.vecballs.ended !== null;
    if (ended && last !== null) deliver(last, true);
  }

  function isRecording(file) {
    return file.name.toLowerCase().endsWith(kExtension);
  }

  function open(file) {
    file.arrayBuffer().then((buffer) => {
      replay = new Uint8Array(buffer);
      openAt = null;
      ++info.opened;
      restart();
    });
  }

  // A link's recording, read once when the page loads.
  function fromAddress() {
    const fragment = new URLSearchParams(location.hash.slice(1));
    if (!fragment.has('recording')) return;
    try {
      replay = fromBase64Url(fragment.get('recording'));
      const t = Number(fragment.get('t'));
      openAt = Number.isFinite(t) && t > 0 ? t : null;
    } catch (e) {
      replay = new TextEncoder().encode('not a recording\n');
    }
  }

  function wire() {
    const save = document.getElementById('save-recording');
    const link = document.getElementById('link-recording');
    const chooser = document.getElementById('recording-file');
    if (save) save.addEventListener('click', () => ask('save'));
    if (link) link.addEventListener('click', () => ask('link'));
    if (chooser) {
      chooser.addEventListener('change', (e) => {
        if (e.target.files.length > 0) open(e.target.files[0]);
        e.target.value = '';
      });
    }
  }

  fromAddress();
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', wire);
  } else {
    wire();
  }

  return {
    info,
    isRecording,
    open,
    // The page's restart, given once it is set up.
    attach(restartProgram) { restart = restartProgram; },
    // The program's options for the next run: a replay, and where to wait; null for none.
    takeReplay() {
      if (!replay) return null;
      const r = {bytes: replay, openAt};
      startedAt = performance.now();
      replay = null;
      openAt = null;
      return r;
    },
    // The program's questions (Module.vbHost.recording).
    wanted() { return wanted !== null; },
    deliver,
    // The run reached the moment of a link: it waits there, with the X-ray view open.
    reached() {
      info.reachedMs = performance.now() - startedAt;
      if (window.vecballsXray && window.vecballsXray.openPaused) window.vecballsXray.openPaused();
    },
  };
})();
