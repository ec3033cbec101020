// The floor page's work: a new picture each animation frame, and a tone at the card's rate
// (none with ?sound=0: the canvas alone).
'use strict';

(() => {
  const kCardRate = Math.round(1e6 / 126);
  const monitor = document.getElementById('monitor');
  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d', {alpha: false});
  const image = context2d.createImageData(320, 240);
  const words = new Uint32Array(image.data.buffer);
  const state = {frames: 0, audioState: 'none'};
  window.floor = state;

  // As the page fits its canvas: the largest whole multiple of 320x240 device pixels.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(monitor.clientWidth * ratio / 320,
                                                  monitor.clientHeight * ratio / 240)));
    canvas.style.width = 320 * scale / ratio + 'px';
    canvas.style.height = 240 * scale / ratio + 'px';
  }

  function frame() {
    // Every pixel changes, as the show's moving rows and palette changes make them.
    const t = state.frames;
    for (let y = 0; y < 240; ++y) {
      const row = ((y + t) & 255) << 8;
      for (let x = 0; x < 320; ++x) words[y * 320 + x] = 0xFF000000 | row | ((x * 3 + t) & 255);
    }
    context2d.putImageData(image, 0, 0);
    ++state.frames;
    requestAnimationFrame(frame);
  }

  const tone = `
    class Tone extends AudioWorkletProcessor {
      constructor() { super(); this.phase = 0; }
      process(inputs, outputs) {
        const out = outputs[0];
        for (let i = 0; i < out[0].length; ++i) {
          const s = 0.2 * Math.sin(this.phase);
          this.phase += 2 * Math.PI * 440 / sampleRate;
          for (const channel of out) channel[i] = s;
        }
        return true;
      }
    }
    registerProcessor('tone', Tone);`;

  async function sound() {
    let audio;
    try {
      audio = new AudioContext({latencyHint: 'interactive', sampleRate: kCardRate});
    } catch (e) {
      audio = new AudioContext({latencyHint: 'interactive'});
    }
    audio.onstatechange = () => { state.audioState = audio.state; };
    await audio.audioWorklet.addModule(URL.createObjectURL(new Blob([tone], {type: 'text/javascript'})));
    new AudioWorkletNode(audio, 'tone', {outputChannelCount: [2]}).connect(audio.destination);
    const resume = () => audio.resume();
    window.addEventListener('pointerdown', resume);
    window.addEventListener('keydown', resume);
    state.audioState = audio.state;
  }

  window.addEventListener('resize', fit);
  fit();
  requestAnimationFrame(frame);
  if (new URLSearchParams(location.search).get('sound') !== '0') sound();
})();
