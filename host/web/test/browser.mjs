// What the web page's browser programs share: a static server of the site on a free
// loopback port, Debian's chromium, headless, through puppeteer-core, the wait for a state
// of the page, and the browser's processor time from /proc.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
};

// Resolves to {origin, close()}.
export function serve(site) {
  const root = path.resolve(site);
  return new Promise((resolve) => {
    const server = http.createServer((request, response) => {
      const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
      const file = path.join(root, name === '/' ? 'index.html' : name);
      if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        response.writeHead(404);
        response.end();
        return;
      }
      const type = kTypes[path.extname(file)] || 'application/octet-stream';
      response.writeHead(200, {'Content-Type': type});
      fs.createReadStream(file).pipe(response);
    });
    server.listen(0, '127.0.0.1', () => {
      resolve({
        origin: 'http://127.0.0.1:' + server.address().port,
        close: () => server.close(),
      });
    });
  });
}

// Resolves to {browser, profile, close()}; the profile is a fresh folder, removed by close.
// CHROMIUM names another browser binary (default /usr/bin/chromium).
export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vecballs-chromium-'));
  const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding'];
  // The sandbox cannot work for root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args,
  });
  return {
    browser,
    profile,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// Looks (look() resolves to what the page shows) every 100 ms until predicate holds of what
// it shows, and resolves to that; after SECONDS fails, naming WHAT and the last look as
// shown() writes it.
export async function waitFor(what, look, predicate, seconds, shown = JSON.stringify) {
  const end = Date.now() + seconds * 1000;
  let seen;
  while (Date.now() < end) {
    seen = await look();
    if (predicate(seen)) return seen;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail('waited ' + seconds + ' s for ' + what + '; the page shows ' + shown(seen));
}

// The fingerprint vecballs-headless --hash prints for a frame (FNV-1a 64 of each pixel's R,
// G, B) of a picture's RGBA bytes, computed in 32-bit halves.
export function fingerprint(rgba) {
  let lo = 0x84222325;
  let hi = 0xcbf29ce4;
  for (let i = 0; i < rgba.length; ++i) {
    if ((i & 3) === 3) continue;
    lo = (lo ^ rgba[i]) >>> 0;
    // (hi, lo) * 0x100000001b3 modulo 2^64: lo * 0x1b3 (exact in a double), and lo << 40.
    const product = lo * 0x1b3;
    const carry = Math.floor(product / 0x100000000);
    hi = (Math.imul(hi, 0x1b3) + carry + (lo << 8)) >>> 0;
    lo = product >>> 0;
  }
  return hi.toString(16).padStart(8, '0') + lo.toString(16).padStart(8, '0');
}

const kTicks = 100;  // USER_HZ, clock ticks per second in /proc/PID/stat

// The process ids of root and all its descendants.
function descendants(root) {
  const all = [root];
  for (let i = 0; i < all.length; ++i) {
    let children = '';
    try {
      children = fs.readFileSync(`/proc/${all[i]}/task/${all[i]}/children`, 'utf8');
    } catch {
      continue;
    }
    for (const c of children.trim().split(/\s+/)) if (c) all.push(Number(c));
  }
  return all;
}

// Processor seconds so far (user and system) of the browser whose first process is root,
// by process id (processes come and go), with each one's kind (browser, renderer,
// gpu-process, utility, audio for the audio service, ...).
export function browserCpu(root) {
  const used = new Map();
  for (const pid of descendants(root)) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const type = /--type=([a-z-]+)/.exec(cmdline);
      let kind = type ? type[1] : 'browser';
      if (/audio\.mojom\.AudioService/.test(cmdline)) kind = 'audio';
      used.set(pid, {kind, seconds: (Number(fields[11]) + Number(fields[12])) / kTicks});
    } catch {
      // gone
    }
  }
  return used;
}

// The processor seconds between two looks of browserCpu, in all and by kind.
export function cpuSpent(before, after) {
  const kinds = {};
  let total = 0;
  for (const [pid, {kind, seconds}] of after) {
    const d = seconds - (before.has(pid) ? before.get(pid).seconds : 0);
    kinds[kind] = (kinds[kind] || 0) + d;
    total += d;
  }
  return {total, kinds};
}
