// The page's start: from the first byte of the page's answer to the first question on the
// text screen ("[Y/N] ?"), in a headless chromium against a local server, RUNS fresh loads
// (each in a new page, the browser's cache left as a visitor's second visit finds it).
// Prints each run and the median. A measurement, not a test.
//   node bench/page_start.mjs SITE_DIR [RUNS]
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const {launch, serve} = await import(path.join(here, '..', 'host', 'web', 'test', 'browser.mjs'));
const site = process.argv[2] || 'build/web';
const runs = Number(process.argv[3] || 9);

const server = await serve(site);
const chromium = await launch();
const starts = [];
try {
  for (let i = 0; i < runs; ++i) {
    const page = await chromium.browser.newPage();
    await page.setViewport({width: 1024, height: 820});
    // Looks at the text screen every millisecond from the page's first script on.
    await page.evaluateOnNewDocument(() => {
      const look = setInterval(() => {
        const text = window.vecballs && window.vecballs.panelText();
        if (text && text.includes('[Y/N] ?')) {
          window.firstQuestionMs = performance.now();
          clearInterval(look);
        }
      }, 1);
    });
    await page.goto(server.origin + '/', {waitUntil: 'load'});
    await page.waitForFunction(() => window.firstQuestionMs !== undefined, {timeout: 60000});
    const t = await page.evaluate(() => ({
      question: window.firstQuestionMs,
      firstByte: performance.getEntriesByType('navigation')[0].responseStart,
    }));
    const ms = t.question - t.firstByte;
    starts.push(ms);
    console.log(`run ${i + 1}: first byte at ${t.firstByte.toFixed(1)} ms, first question ` +
                `${ms.toFixed(1)} ms after it`);
    await page.close();
  }
  const sorted = starts.slice().sort((a, b) => a - b);
  console.log(`first byte to the first question, median of ${runs}: ` +
              `${sorted[Math.floor(runs / 2)].toFixed(1)} ms (${sorted[0].toFixed(1)}-` +
              `${sorted[runs - 1].toFixed(1)})`);
} finally {
  await chromium.close();
  server.close();
}
