import puppeteer from 'puppeteer-core';
const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox','--disable-gpu','--autoplay-policy=no-user-gesture-required','--disable-quic','--no-first-run'], userDataDir: '/tmp/chr-probe'});
const page = await browser.newPage();
await page.goto(process.argv[2], {waitUntil: 'load'});
for (let i = 0; i < 12; ++i) {
  await new Promise(r => setTimeout(r, 2000));
  console.log(JSON.stringify(await page.evaluate(() => { const r = {f: window.vecballs.framesShown, d: window.vecballs.framesDrawn, gap: window.vecballs.soundGapMs, a: window.vecballs.audio}; window.vecballs.soundGapMs = 0; return r; })));
}
await browser.close();
