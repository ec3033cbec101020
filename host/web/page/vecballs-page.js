// The page's side of the show: starts the program (vecballs.js, vecballs.wasm) with the
// settings from the address, and does for it what the PC's screen, speaker and keyboard did.
// The program calls in through Module.vbHost (host/web/web_host.cpp); nothing else calls
// into the program.
'use strict';

(() => {
  const kColumns = 80;
  const kRows = 25;
  const kTextMode = 0x03;
  // A screen narrower than this keeps a margin of kMargin CSS pixels round the text screen.
  const kNarrow = 600;
  const kMargin = 8;
  // A screen wider than high and lower than this (a phone on its side) gives the monitor its
  // whole height, the buttons beside it.
  const kShort = 500;
  // The rate the show's music plays at: a million over the card's time divisor, 126.
  const kCardRate = Math.round(1e6 / 126);
  const loadStart = performance.now();

  const $ = (id) => document.getElementById(id);
  const stage = $('stage');
  const monitor = $('monitor');
  const controls = $('controls');
  const canvas = $('screen');
  const panel = $('panel');
  const notice = $('notice');
  const status = $('status');
  const messageBox = $('message');
  const warningsLine = $('warnings');
  const context2d = canvas.getContext('2d', {alpha: false});
  const pacing = window.vecballsPacing;  // the frame loop and the lock (vecballs-pacing.js)

  // What tests and curious people can look at: window.vecballs.
  const state = {
    loadMs: null,        // from the page's script starting to the program running
    mode: kTextMode,
    framesShown: 0,
    framesDrawn: 0,
    runs: 0,             // how many times the program was started
    wasmBytes: 0,        // the size of the program's memory
    ended: null,         // the exit status once the program ended
    errors: [],
    warnings: [],
    audio: null,         // the worklet's last report
    audioState: 'none',
    audioRate: 0,        // the AudioContext's rate
    soundGapMs: 0,       // the longest time between two deliveries of sound
    soundBytes: 0,       // the card's bytes the program handed over, all runs
    latencyMs: null,     // the sound's delay at the worklet's last report
    panelText: () => screenLines().join('\n'),
    cursor: false,       // whether the text screen shows its cursor
    // The RGBA bytes of the program's newest picture (null before its first), and its
    // number among the frames the machine showed since power-on.
    newestPicture: () => (frameNumber >= 0 && heap ?
        heap().slice(framePointer, framePointer + 320 * 240 * 4) : null),
    newestNumber: () => frameNumber,
    pacing: pacing.info,  // the refresh, the lock and the frames (vecballs-pacing.js)
  };
  window.vecballs = state;

  // ---- Settings from the address ---------------------------------------------------------

  function readSettings() {
    const params = new URLSearchParams(location.search);
    const error = VecballsMessages.checkAddress(params);
    if (error) return {params, error};
    // Each setting as one option and its value: the program names the one it refuses.
    const args = [];
    if (params.has('seed')) args.push('--seed', params.get('seed'));
    if (params.has('blaster')) args.push('--blaster', params.get('blaster'));
    if (params.has('machine')) args.push('--machine', params.get('machine'));
    // The program checks each key (T:NAME) as vecballs-headless --key does.
    if (params.has('keys')) {
      for (const key of params.get('keys').split(',').filter((k) => k)) args.push('--key', key);
    }
    const command = params.has('args') ? params.get('args').split(' ').filter((w) => w) : [];
    args.push('--', ...command);
    const answers = params.has('answers') ? params.get('answers').split(',') : [];
    return {params, args, answers};
  }

  // ---- The text screen -------------------------------------------------------------------

  let lines = [''];
  let column = 0;
  let typed = '';          // what the user typed on the current input line
  let pendingLines = [];   // whole lines typed, waiting for the program to read them
  let preAnswers = [];
  let wakeConsole = null;

  function screenLines() {
    return lines.slice(-kRows);
  }

  // The program's text as the BIOS teletype writes it: a line end, a carriage return, a
  // backspace, tabs to every eighth column, and a line that reaches the last column going on
  // at the next row's start at once, as the window's text screen does.
  function putText(text) {
    for (const ch of text) {
      if (ch === '\n') {
        lines.push('');
        column = 0;
      } else if (ch === '\r') {
        column = 0;
      } else if (ch === '\b') {
        column = Math.max(0, column - 1);
      } else if (ch === '\x07') {
        // The bell: no speaker here.
      } else if (ch === '\t') {
        do putText(' '); while (column % 8 !== 0);
      } else {
        const line = lines[lines.length - 1].padEnd(column, ' ');
        lines[lines.length - 1] = line.slice(0, column) + ch + line.slice(column + 1);
        if (++column === kColumns) {
          lines.push('');
          column = 0;
        }
      }
    }
    if (lines.length > 200) lines = lines.slice(-kRows);
    drawPanel();
  }

  // The text screen as the VGA's text mode draws it (host/window/text_screen_view.cpp does
  // the same for the window, with the same font, vecballs-font.js): 80x25 cells of nine
  // dots by 16 lines, light grey on black, 720x400 pixels, the cursor's two lines under the
  // cell it stands in.
  const kCellWidth = 9;
  const kInk = [0xAA, 0xAA, 0xAA];
  const kCursorFirstRow = 13;
  const kCursorRows = 2;
  const panelContext = panel.getContext('2d', {alpha: false});
  const panelImage = panelContext.createImageData(kColumns * kCellWidth, kRows * 16);
  const panelText = $('panel-text');

  // Whether dot (x, y) of the cell of character code c is ink: the font's eight dots, and a
  // ninth that repeats the eighth for the line-drawing characters C0h-DFh.
  function ink(c, x, y) {
    const font = window.vecballsFont;
    if (x === kCellWidth - 1) {
      if (c < 0xC0 || c > 0xDF) return false;
      x = kCellWidth - 2;
    }
    const glyph = c >= font.first && c < font.first + font.count ? c - font.first : font.count;
    return ((font.rows[glyph * font.height + y] >> (7 - x)) & 1) !== 0;
  }

  // The screen's 25 rows of 80 characters, with the answer being typed written after the
  // cursor as the window's text screen writes it, and where the cursor then stands.
  function screenCells() {
    const rows = screenLines().map((line) => line.padEnd(kColumns, ' ').slice(0, kColumns));
    let row = rows.length - 1;
    let col = column;
    const cells = rows.map((line) => [...line]);
    const showTyped = running && state.mode === kTextMode;
    if (showTyped) {
      for (const ch of typed) {
        cells[row][col] = ch;
        if (++col === kColumns) {
          col = 0;
          if (row + 1 < kRows) {
            ++row;
            if (row >= cells.length) cells.push([...' '.repeat(kColumns)]);
          } else {
            cells.shift();
            cells.push([...' '.repeat(kColumns)]);
          }
        }
      }
    }
    while (cells.length < kRows) cells.push([...' '.repeat(kColumns)]);
    return {cells, cursor: showTyped ? {row, col} : null};
  }

  function drawPanel() {
    const {cells, cursor} = screenCells();
    state.cursor = cursor !== null;
    panelText.textContent = cells.map((r) => r.join('').trimEnd()).join('\n').trimEnd();
    const data = panelImage.data;
    const width = kColumns * kCellWidth;
    for (let i = 0; i < data.length; i += 4) {
      data[i] = data[i + 1] = data[i + 2] = 0;
      data[i + 3] = 255;
    }
    const dot = (px, py) => {
      const i = 4 * (py * width + px);
      [data[i], data[i + 1], data[i + 2]] = kInk;
    };
    for (let r = 0; r < kRows; ++r) {
      for (let c = 0; c < kColumns; ++c) {
        const code = cells[r][c].charCodeAt(0) & 0xFF;
        if (code === 0x20) continue;
        for (let y = 0; y < 16; ++y) {
          for (let x = 0; x < kCellWidth; ++x) if (ink(code, x, y)) dot(c * kCellWidth + x, r * 16 + y);
        }
      }
    }
    if (cursor) {
      for (let y = 0; y < kCursorRows; ++y) {
        for (let x = 0; x < 8; ++x) dot(cursor.col * kCellWidth + x, cursor.row * 16 + kCursorFirstRow + y);
      }
    }
    panelContext.putImageData(panelImage, 0, 0);
  }

  function commitLine(line) {
    // The panel echoes as a terminal does, so the program does not.
    putText(line + '\n');
    pendingLines.push(line);
    touch.waiting(null);
    if (wakeConsole) wakeConsole();
  }

  // An answer given with the touch buttons: typed as the keys would type it, then Enter.
  function answerLine(text) {
    startAudio();
    if (!running || state.mode !== kTextMode) return;
    typed = '';
    commitLine(text);
  }

  // ---- The picture -----------------------------------------------------------------------

  let framePointer = 0;
  let frameNumber = -1;
  let drawnNumber = -1;
  let heap = null;
  // The program's newest picture where it keeps it, in its memory (a new one when the memory
  // grows or a run keeps it elsewhere).
  let image = null;
  // The box of the picture changed since the canvas last got it (empty when left >= right).
  let changedLeft = 0;
  let changedTop = 0;
  let changedRight = 0;
  let changedBottom = 0;

  function changed(left, top, right, bottom) {
    if (left >= right) return;
    if (changedLeft >= changedRight) {
      [changedLeft, changedTop, changedRight, changedBottom] = [left, top, right, bottom];
      return;
    }
    changedLeft = Math.min(changedLeft, left);
    changedTop = Math.min(changedTop, top);
    changedRight = Math.max(changedRight, right);
    changedBottom = Math.max(changedBottom, bottom);
  }

  function fit() {
    const sideways = window.innerWidth > window.innerHeight && window.innerHeight < kShort;
    const turned = sideways !== stage.classList.contains('sideways');
    stage.classList.toggle('sideways', sideways);
    // The monitor fills the first screen below the header, leaving room for the buttons
    // under it, and is no taller than a 4:3 picture of its width (a phone held upright);
    // on its side, the screen's whole height, scrolled to.
    if (sideways && !document.fullscreenElement) {
      monitor.style.height = window.innerHeight + 'px';
      if (turned) stage.scrollIntoView({block: 'start'});
    } else if (!document.fullscreenElement) {
      const top = monitor.getBoundingClientRect().top + window.scrollY;
      const below = controls.offsetHeight + status.offsetHeight + warningsLine.offsetHeight + 8;
      const room = Math.max(120, window.innerHeight - top - below);
      monitor.style.height = Math.min(room, Math.ceil(monitor.clientWidth * 3 / 4)) + 'px';
    } else {
      monitor.style.height = '';
    }
    const ratio = window.devicePixelRatio || 1;
    const width = monitor.clientWidth * ratio;
    const height = monitor.clientHeight * ratio;
    // The picture: the largest whole multiple of 320x240 device pixels that fits, in CSS
    // pixels; where even one step does not fit, the largest size that does, on whole
    // device pixels.
    const fits = Math.min(width / 320, height / 240);
    const scale = fits >= 1 ? Math.floor(fits) : fits;
    canvas.style.width = Math.floor(320 * scale) / ratio + 'px';
    canvas.style.height = Math.floor(240 * scale) / ratio + 'px';
    // The text screen in the monitor's 4:3 shape, as the picture is, with a margin on a
    // narrow screen; a phone held upright is told that sideways the text is larger.
    const margin = monitor.clientWidth < kNarrow || sideways ? kMargin * ratio : 0;
    const textFits = Math.min((width - 2 * margin) / 320, (height - 2 * margin) / 240);
    const textScale = textFits >= 1 ? Math.floor(textFits) : textFits;
    panel.style.width = Math.floor(320 * textScale) / ratio + 'px';
    panel.style.height = Math.floor(240 * textScale) / ratio + 'px';
    $('turn').hidden = !(monitor.clientWidth < kNarrow && window.innerHeight > window.innerWidth);
  }

  // The newest picture onto the canvas; true if it was new (vecballs-pacing.js calls it).
  function drawNewest() {
    if (heap) state.wasmBytes = heap().length;
    if (frameNumber === drawnNumber || !heap) return false;
    const memory = heap().buffer;
    if (!image || image.data.buffer !== memory || image.data.byteOffset !== framePointer) {
      image = new ImageData(new Uint8ClampedArray(memory, framePointer, 320 * 240 * 4), 320, 240);
    }
    // Only what changed: the rest of the canvas holds it already.
    if (changedLeft < changedRight) {
      context2d.putImageData(image, 0, 0, changedLeft, changedTop, changedRight - changedLeft,
                             changedBottom - changedTop);
      changedLeft = changedRight = 0;
    }
    drawnNumber = frameNumber;
    ++state.framesDrawn;
    return true;
  }

  // A 2D canvas may lose its picture (the browser short of memory): it gets all of it again.
  canvas.addEventListener('contextrestored', () => {
    changed(0, 0, 320, 240);
    drawnNumber = -1;
  });

  function showMode(mode) {
    if (mode === kTextMode) held.clear();
    pacing.setGraphics(mode !== kTextMode);
    state.mode = mode;
    const text = mode === kTextMode;
    panel.hidden = !text || !messageBox.hidden;
    canvas.hidden = text || !messageBox.hidden;
    touch.show(!text && running);
    drawPanel();
  }

  // ---- Sound -----------------------------------------------------------------------------

  let audio = null;
  let worklet = null;
  let earlySound = [];

  async function openAudio() {
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) {
      state.audioState = 'unavailable';
      return;
    }
    // At the card's rate where the browser takes it: the browser's own resampler then takes
    // the sound to the device, and the worklet only trims the pace.
    try {
      audio = new AudioContextType({latencyHint: 'interactive', sampleRate: kCardRate});
    } catch (e) {
      audio = new AudioContextType({latencyHint: 'interactive'});
    }
    state.audioRate = audio.sampleRate;
    const update = () => {
      state.audioState = audio.state;
      notice.hidden = audio.state === 'running' || state.ended !== null;
    };
    audio.onstatechange = update;
    update();
    try {
      await audio.audioWorklet.addModule('vecballs-audio.js');
      worklet = new AudioWorkletNode(audio, 'card-output', {outputChannelCount: [2]});
      worklet.port.onmessage = (event) => {
        state.audio = event.data;
        // From the card's byte to the speaker: the ring buffer, then the browser's own path.
        state.latencyMs = 1000 * (event.data.buffered + (audio.baseLatency || 0) +
            (audio.outputLatency || 0));
      };
      worklet.connect(audio.destination);
      for (const m of earlySound) worklet.port.postMessage(m, [m.samples.buffer]);
      earlySound = [];
    } catch (e) {
      state.audioState = 'failed: ' + e;
      notice.hidden = true;
    }
  }

  function startAudio() {
    if (audio && audio.state !== 'running') audio.resume();
  }

  let lastSound = 0;

  // The card's sound goes to the worklet in batches: one message for what the program played
  // over at least kSoundBatchSeconds (two animation frames' worth, while locked), or up to a
  // wait of kSoundFlushWaitMs or more, not one for each of the card's 5 ms pieces. The pieces
  // are taken from the program's memory into one buffer.
  const kSoundBatchSeconds = 0.025;
  const kSoundFlushWaitMs = 20;
  // They are bytes as the card played them, a stereo pair perhaps split between two: the
  // worklet makes the frames, told where in the sound each batch starts.
  let batch = new Float32Array(4096);
  let batchSize = 0;
  let batchAt = 0;
  // The sound being played: the card's rate and channels, and its bytes so far.
  let soundRate = 0;
  let soundChannels = 0;
  let soundAt = 0;

  function playSound(bytes, rate, channels) {
    const now = performance.now();
    if (lastSound > 0) state.soundGapMs = Math.max(state.soundGapMs, now - lastSound);
    lastSound = now;
    if (rate !== soundRate || channels !== soundChannels) {
      flushSound();
      soundRate = rate;
      soundChannels = channels;
      soundAt = 0;
    }
    if (batchSize === 0) batchAt = soundAt;
    if (batchSize + bytes.length > batch.length) {
      const larger = new Float32Array(2 * (batchSize + bytes.length));
      larger.set(batch.subarray(0, batchSize));
      batch = larger;
    }
    for (let i = 0; i < bytes.length; ++i) batch[batchSize + i] = (bytes[i] - 128) / 128;
    batchSize += bytes.length;
    soundAt += bytes.length;
    state.soundBytes += bytes.length;
  }

  // A seek: the sound not yet handed over is dropped, and the worklet fades out what it
  // holds. The sound goes on from the card's stream at `at`, of that rate and channels.
  function cutSound() {
    batchSize = 0;
    earlySound.length = 0;
    if (worklet) worklet.port.postMessage({cut: true});
  }

  function continueSound(at, rate, channels) {
    soundRate = rate;
    soundChannels = channels;
    soundAt = at;
  }

  // A run's sound starts afresh, whatever the last one's was.
  function newSound() {
    flushSound();
    soundRate = soundChannels = 0;
  }

  function flushSound() {
    if (batchSize === 0) return;
    const samples = batch.slice(0, batchSize);
    batchSize = 0;
    const message = {samples, rate: soundRate, channels: soundChannels, at: batchAt};
    if (worklet) {
      worklet.port.postMessage(message, [samples.buffer]);
    } else if (earlySound.length < 100) {
      earlySound.push(message);
    }
  }


  // ---- Keys ------------------------------------------------------------------------------

  let keys = [];
  const held = new Set();  // the PC keys down, released when the page loses the keyboard

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().then(() => {
        // Esc is the show's key: where the browser can, a short press reaches the program
        // and only holding it leaves fullscreen.
        if (navigator.keyboard && navigator.keyboard.lock) {
          navigator.keyboard.lock(['Escape']).catch(() => {});
        }
      }).catch(() => {});
    }
  }

  function releaseHeld() {
    for (const code of held) keys.push({code, down: false});
    held.clear();
  }

  function onKey(event, down) {
    startAudio();
    if (event.code === 'F11') {
      // The page's own key: fullscreen of the show, not of the browser's window.
      event.preventDefault();
      if (down && !event.repeat) toggleFullscreen();
      return;
    }
    if (!running) return;
    // The browser's own keys (F5, Ctrl+..., ...) keep working: the program may see them,
    // but the browser is not stopped from acting on them.
    const browserKey = event.ctrlKey || event.metaKey || /^F[0-9]+$/.test(event.code);
    if (state.mode === kTextMode) {
      if (!down || browserKey) return;
      if (event.key === 'Enter') {
        const line = typed;
        typed = '';
        commitLine(line);
      } else if (event.key === 'Backspace') {
        typed = typed.slice(0, -1);
        drawPanel();
      } else if (event.key.length === 1 && !event.altKey) {
        if (typed.length < 255) typed += event.key;
        drawPanel();
      } else {
        return;
      }
      event.preventDefault();
      return;
    }
    if (down) {
      held.add(event.code);
    } else if (!held.delete(event.code)) {
      return;  // pressed while the dialogue had the keyboard
    }
    keys.push({code: event.code, down});
    if (!browserKey) event.preventDefault();
  }

  // A key of the touch buttons: as the same key on the keyboard during the show.
  function touchKey(code, down) {
    startAudio();
    if (!running || state.mode === kTextMode) return;
    if (down) {
      held.add(code);
    } else if (!held.delete(code)) {
      return;
    }
    keys.push({code, down});
  }

  const touch = VecballsTouch.create({
    answersBox: $('answers'),
    keysBox: $('show-keys'),
    answer: answerLine,
    key: touchKey,
  });

  // ---- The program -----------------------------------------------------------------------

  let musicFile = null;    // bytes of the user's module, or null for the shipped one
  let musicName = 'vecballs.MOD';
  let stopWanted = false;
  let restartWanted = false;
  let settings = null;
  let shippedMusic = null;

  const host = {
    xray: window.vecballsXray,  // the X-ray view (vecballs-xray.js)
    recording: window.vecballsRecording,  // the run's recording (vecballs-recording.js)
    wait(ms) {
      // Every other frame, while locked: each message wakes the audio thread.
      if (ms >= kSoundFlushWaitMs || batchSize >= kSoundBatchSeconds * soundRate * soundChannels) {
        flushSound();
      }
      return new Promise((resolve) => {
        const done = () => {
          wakeConsole = null;
          resolve();
        };
        wakeConsole = done;
        pacing.schedule(ms, done);
      });
    },
    consoleWrite(bytes) {
      // The program's characters are bytes of the PC's character set; its texts are ASCII.
      putText(String.fromCharCode(...bytes));
    },
    consoleTakeLine() {
      wakeConsole = null;
      if (pendingLines.length > 0) return pendingLines.shift();
      if (preAnswers.length > 0 && typed === '') {
        const line = preAnswers.shift();
        putText(line + '\n');
        return line;
      }
      // The program waits for a line after its question.
      touch.waiting(lines[lines.length - 1]);
      return null;
    },
    consoleClear() {
      lines = [''];
      column = 0;
      drawPanel();
    },
    audio(pointer, count, rate, channels) {
      playSound(heap().subarray(pointer, pointer + count), rate, channels);
    },
    audioCut() {
      cutSound();
    },
    audioContinue(at, rate, channels) {
      continueSound(at, rate, channels);
    },
    frame(pointer, number, periodMs, left, top, right, bottom) {
      framePointer = pointer;
      frameNumber = number;
      changed(left, top, right, bottom);
      ++state.framesShown;
      pacing.frameShown(periodMs);
      window.vecballsXray.frameShown();
    },
    clockScale() {
      return pacing.scale();
    },
    frameDue(leadMs) {
      pacing.frameDue(leadMs);
    },
    takeKey() {
      return keys.length > 0 ? keys.shift() : null;
    },
    stopRequested() {
      return stopWanted;
    },
    videoMode(mode) {
      showMode(mode);
    },
    error(message, option) {
      // The settings come from the address: the message names the one refused there.
      const refused = VecballsMessages.refusedSetting(settings.params, option, message);
      fail(refused.text, {example: refused.example, again: false});
    },
    warning(message) {
      showWarning(message);
    },
    ended(code) {
      flushSound();
      state.ended = code;
      window.vecballsXray.ended(code);
      running = false;
      touch.waiting(null);
      showMode(kTextMode);
      notice.hidden = true;
      if (restartWanted) {
        restartWanted = false;
        // Once the program's stack has unwound: the run is called from inside it.
        setTimeout(start);
        return;
      }
      if (state.errors.length === 0) {
        status.textContent = 'The program ended with status ' + code + '.';
        offerAgain();
      }
    },
  };

  function showWarning(message) {
    state.warnings.push(message);
    const line = document.createElement('span');
    line.textContent = message.replace(/^warning: /, 'Warning: ');
    if (warningsLine.childNodes.length > 0) warningsLine.append(document.createElement('br'));
    warningsLine.append(line);
    warningsLine.hidden = false;
  }

  // Buttons under the monitor once the program has ended: the same settings again, and
  // the show's own music when the visitor's file was the trouble.
  function offerAgain() {
    const after = $('after');
    after.textContent = '';
    const again = document.createElement('button');
    again.type = 'button';
    again.id = 'again';
    again.textContent = 'Run again';
    again.addEventListener('click', runAgain);
    after.append(again);
    if (musicFile) {
      const shipped = document.createElement('button');
      shipped.type = 'button';
      shipped.id = 'shipped';
      shipped.textContent = 'Run with the show\'s own music';
      shipped.addEventListener('click', () => {
        musicFile = null;
        musicName = 'vecballs.MOD';
        runAgain();
      });
      after.append(shipped);
    }
    after.hidden = false;
  }

  function runAgain() {
    startAudio();
    $('after').hidden = true;
    messageBox.hidden = true;
    state.errors = [];
    boot().catch((e) => fail(String(e && e.message || e)));
  }

  // One message, in the monitor's place: with an example that works, the way back to the
  // defaults and, where trying again can help, Run again.
  function fail(text, {example = null, again = true} = {}) {
    messageBox.hidden = true;
    running = false;
    touch.waiting(null);
    touch.show(false);
    state.errors.push(text);
    VecballsMessages.show(messageBox, {text, example});
    panel.hidden = true;
    canvas.hidden = true;
    status.textContent = '';
    if (again) offerAgain();
  }

  async function fetchShippedMusic() {
    const response = await fetch('vecballs.MOD');
    if (!response.ok) throw new Error('vecballs.MOD: ' + response.status + ' ' + response.statusText);
    return new Uint8Array(await response.arrayBuffer());
  }

  // One instance of the program for the page's whole life: it runs many times in one
  // process (each run sets all its state back first), so a new run only needs a new music
  // file and an empty stack (an instance per run would keep every earlier run's memory).
  let program = null;
  let stackBase = 0;
  let running = false;

  async function instance() {
    if (!program) {
      program = await createVecballs({
        vbHost: host,
        print: (line) => console.log(line),
        printErr: (line) => console.warn(line),
        onAbort: (what) => {
          // An aborted instance cannot run again: the next run makes a new one.
          program = null;
          running = false;
          fail('the program stopped unexpectedly (' + what + ')');
        },
      });
      stackBase = program.stackSave();
      heap = () => program.HEAPU8;
    }
    return program;
  }

  async function start() {
    if (running) return;
    running = true;
    state.ended = null;
    stopWanted = false;
    lines = [''];
    column = 0;
    typed = '';
    pendingLines = [];
    keys = [];
    preAnswers = settings.answers.slice();
    newSound();
    frameNumber = drawnNumber = -1;
    messageBox.hidden = true;
    $('after').hidden = true;
    warningsLine.textContent = '';
    warningsLine.hidden = true;
    showMode(kTextMode);
    const music = musicFile || shippedMusic;
    const p = await instance();
    p.FS.writeFile('/vecballs.MOD', music);
    if (state.loadMs === null) state.loadMs = performance.now() - loadStart;
    status.textContent = 'Music: ' + musicName + ' (' + music.length + ' bytes). Loaded in ' +
        Math.round(state.loadMs) + ' ms.';
    // The last run ended with its arguments still on the stack.
    p.stackRestore(stackBase);
    ++state.runs;
    window.vecballsXray.started();
    p.callMain(replayArgs(p) || settings.args);
    fit();
  }

  // The program starts again (it may have read its music already, or a recording came).
  function restart() {
    if (!settings || settings.error) return;
    if (running) {
      restartWanted = true;
      stopWanted = true;
      if (wakeConsole) wakeConsole();
    } else {
      start();
    }
  }

  // A recording to replay (vecballs-recording.js) replaces the address's settings.
  function replayArgs(p) {
    const replay = window.vecballsRecording.takeReplay();
    if (!replay) return null;
    p.FS.writeFile('/recording.vbr', replay.bytes);
    const args = ['--replay', '/recording.vbr'];
    if (replay.openAt !== null) args.push('--open-at', String(replay.openAt));
    return args;
  }

  function useMusic(file) {
    if (!settings || settings.error) return;
    file.arrayBuffer().then((buffer) => {
      musicFile = new Uint8Array(buffer);
      musicName = file.name;
      restart();
    });
  }

  function saveScreenshot() {
    canvas.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = 'vecballs-' + new Date().toISOString().replace(/[:.]/g, '-') + '.png';
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }, 'image/png');
  }

  function wire() {
    window.addEventListener('keydown', (e) => onKey(e, true));
    window.addEventListener('keyup', (e) => onKey(e, false));
    window.addEventListener('pointerdown', startAudio);
    window.addEventListener('blur', releaseHeld);
    window.addEventListener('resize', fit);
    // The header wraps, the buttons under the monitor come and go: the room changes.
    if (window.ResizeObserver) {
      const observer = new ResizeObserver(() => fit());
      for (const e of [document.querySelector('header'), controls, warningsLine]) observer.observe(e);
    }
    document.addEventListener('fullscreenchange', fit);
    notice.addEventListener('click', startAudio);
    $('fullscreen').addEventListener('click', toggleFullscreen);
    $('screenshot').addEventListener('click', saveScreenshot);
    $('music').addEventListener('change', (e) => {
      if (e.target.files.length > 0) useMusic(e.target.files[0]);
      e.target.value = '';
    });
    const drop = $('drop');
    window.addEventListener('dragover', (e) => {
      e.preventDefault();
      drop.hidden = false;
    });
    window.addEventListener('dragleave', () => { drop.hidden = true; });
    window.addEventListener('drop', (e) => {
      e.preventDefault();
      drop.hidden = true;
      const file = e.dataTransfer.files[0];
      if (!file) return;
      if (window.vecballsRecording.isRecording(file)) {
        window.vecballsRecording.open(file);
      } else {
        useMusic(file);
      }
    });
  }

  // What the show needs before its first run; Run again after a failure here tries again.
  async function boot() {
    settings = readSettings();
    if (settings.error) {
      fail(settings.error.text, {example: settings.error.example, again: false});
      return;
    }
    if (typeof createVecballs !== 'function') {
      fail('vecballs.js did not load; the page needs it beside index.html', {example: null});
      return;
    }
    if (!shippedMusic) {
      try {
        shippedMusic = await fetchShippedMusic();
      } catch (e) {
        fail('the music file could not be loaded: ' + e.message);
        return;
      }
    }
    if (!audio) openAudio();
    await start();
  }

  function main() {
    window.vecballsRecording.attach(restart);
    wire();
    fit();
    drawPanel();
    pacing.start(drawNewest);
    if (new URLSearchParams(location.search).get('stats') === '1') {
      pacing.showStats(monitor, () => state.audio);
    }
    boot().catch((e) => fail(String(e && e.message || e)));
  }

  main();
})();
