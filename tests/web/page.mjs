// What the browser test drives the page with: plumora-serve on loopback,
// Debian's Chromium through puppeteer-core, taps by touch at the places of
// the game's objects, log lines from the console, PNG comparison.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';

const require = createRequire(process.env.PLUMORA_WEB_NODE_MODULES + '/');
const puppeteer = require('puppeteer-core');
const {PNG} = require('pngjs');

export const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// plumora-serve on 127.0.0.1 and a free port; it is ended with the test,
// and ends itself should the test die (its standard input closes).
export async function serve(serveProgram, root) {
  const child = spawn('sh', ['-c', `"$0" --root "$1" --quiet & pid=$!; cat >/dev/null; kill $pid`, serveProgram, root],
                      {stdio: ['pipe', 'pipe', 'inherit']});
  const address = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/at (http:\/\/127\.0\.0\.1:\d+)\//);
      if (m) resolve(m[1]);
    });
    child.on('exit', () => reject(new Error('plumora-serve ended: ' + out)));
    setTimeout(() => reject(new Error('plumora-serve printed no address: ' + out)), 10000);
  });
  return {address, stop: () => child.stdin.end()};
}

function chromiumPath() {
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('chromium is not on PATH (scripts/deps --web installs it)');
}

// A fresh profile each launch unless one is given (a reload test keeps it).
export async function launch(profile = fs.mkdtempSync(path.join(os.tmpdir(), 'plumora-chromium-'))) {
  const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--enable-unsafe-swiftshader', `--user-data-dir=${profile}`];
  // Chromium's sandbox refuses to run as root; anyone else keeps it.
  if (process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromiumPath(), args, protocolTimeout: 120000});
  return {browser, profile};
}

// A page as a phone shows it: 540 x 960 CSS pixels, one device pixel each, touch.
export async function open(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({width: 540, height: 960, deviceScaleFactor: 1, hasTouch: true});
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('pageerror: ' + e.message));
  page.on('close', () => {
    if (process.env.PLUMORA_WEB_SHOTS)
      fs.appendFileSync(path.join(process.env.PLUMORA_WEB_SHOTS, 'page.log'), log.join('\n') + '\n--- page closed\n');
  });
  page.plumoraLog = log;
  page.plumoraLogCursor = 0;
  await page.goto(url, {waitUntil: 'load'});
  return page;
}

async function until(what, test, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(50);
  }
}

// The CSS point of an active object, once there is one.
export async function targetPoint(page, target, timeoutMs = 60000) {
  const text = await until(target, () => page.evaluate(
      (t) => window.plumoraStartedAfter !== undefined ? Module.UTF8ToString(Module.ccall('PlumoraTargetPoint', 'number', ['string'], [t])) : '',
      target), timeoutMs);
  const [x, y] = text.split(',').map(Number);
  return {x, y};
}

export async function waitFor(page, target, timeoutMs) {
  await targetPoint(page, target, timeoutMs);
}

// A finger's tap at the object's place.
export async function tap(page, target, timeoutMs) {
  const p = await targetPoint(page, target, timeoutMs);
  await page.touchscreen.tap(p.x, p.y);
  await sleep(100);
}

// Taps the target if it is shown within `ms`. \returns whether it was.
export async function tapIfShown(page, target, ms) {
  try {
    await targetPoint(page, target, ms);
  } catch {
    return false;
  }
  await tap(page, target);
  return true;
}

// Until a console line holding `text` comes after the previous one waited for.
export async function waitLog(page, text, timeoutMs = 60000) {
  await until(`log "${text}"`, async () => {
    const log = page.plumoraLog;
    for (let i = page.plumoraLogCursor; i < log.length; ++i)
      if (log[i].includes(text)) {
        page.plumoraLogCursor = i + 1;
        return true;
      }
    return false;
  }, timeoutMs);
}

export async function shot(page, file) {
  fs.mkdirSync(path.dirname(file), {recursive: true});
  await page.screenshot({path: file});
  return file;
}

export function readPng(file) {
  return PNG.sync.read(fs.readFileSync(file));
}

// The share of pixels whose channels differ by more than `threshold`
// (0..255) between two pictures of the same size, leaving out the pixels
// inside `skip` ({x, y, width, height}) when given.
export function differingShare(fileA, fileB, threshold, skip = null) {
  const a = readPng(fileA), b = readPng(fileB);
  if (a.width !== b.width || a.height !== b.height)
    throw new Error(`${fileA} is ${a.width}x${a.height}, ${fileB} is ${b.width}x${b.height}`);
  let differing = 0, compared = 0;
  for (let y = 0; y < a.height; ++y)
    for (let x = 0; x < a.width; ++x) {
      if (skip && x >= skip.x && x < skip.x + skip.width && y >= skip.y && y < skip.y + skip.height) continue;
      const i = (y * a.width + x) * 4;
      const d = Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]),
                         Math.abs(a.data[i + 2] - b.data[i + 2]));
      ++compared;
      if (d > threshold) ++differing;
    }
  return differing / compared;
}
