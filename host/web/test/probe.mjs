import {launch, serve} from './browser.mjs';
const server = await serve('/work/wt-page/build/web');
const chromium = await launch();
for (let i = 0; i < 3; ++i) {
  const page = await chromium.browser.newPage();
  await page.setViewport({width: 1024, height: 820});
  await page.goto(server.origin + '/?args=bps', {waitUntil: 'load'});
  await new Promise((r) => setTimeout(r, 1500));
  console.log(JSON.stringify(await page.evaluate(() => ({state: window.vecballs.audioState, act: navigator.userActivation && navigator.userActivation.hasBeenActive}))));
  await page.close();
}
await chromium.close(); server.close();
