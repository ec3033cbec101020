import puppeteer from 'puppeteer-core';
const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox','--disable-gpu','--autoplay-policy=no-user-gesture-required','--disable-quic','--no-first-run'], userDataDir: '/tmp/chr-probe3'});
const page = await browser.newPage();
await page.goto('http://127.0.0.1:8000/index.html', {waitUntil: 'load'});
console.log(await page.evaluate(async () => {
  const c = new AudioContext(); await c.resume();
  const t0 = performance.now(), a0 = c.currentTime;
  await new Promise(r => setTimeout(r, 4000));
  return JSON.stringify({wall: (performance.now()-t0)/1000, audio: c.currentTime - a0, rate: c.sampleRate, base: c.baseLatency, out: c.outputLatency});
}));
await browser.close();
