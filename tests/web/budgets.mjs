// The web build's budgets, measured side by side with the desktop build in
// one run (a measurement, not a test: it prints figures and judges them):
//   - the page's files (wasm + js + data) compressed: at most 4 MB;
//   - a warm page load to the menu drawn: within 1.5 times the desktop's
//     warm start to the menu drawn, on the same machine;
//   - a still menu draws nothing (frames drawn over three quiet seconds).
// Run by tests/web/run --budgets (after the browser test's first run has
// filled build/web-shots/desktop-run, the desktop's warm folders).
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {launch, open, serve, sleep, tap, targetPoint, waitFor} from './page.mjs';

const root = process.env.PLUMORA_WEB_ROOT;
const shots = process.env.PLUMORA_WEB_SHOTS;
const kRuns = 5;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function compressedSizes() {
  const sizes = {};
  for (const name of ['plumora.wasm', 'plumora.js', 'plumora.data']) {
    const bytes = fs.readFileSync(path.join(root, name));
    sizes[name] = {raw: bytes.length, gzip: zlib.gzipSync(bytes, {level: 9}).length,
                   brotli: zlib.brotliCompressSync(bytes).length};
  }
  return sizes;
}

// The desktop program from its warm folders to the menu's first drawn frame
// (the screenshot after MainMenuCanvas appears is that frame).
async function desktopWarmStart() {
  const run = path.join(shots, 'desktop-run');
  const script = path.join(shots, 'warm.txt');
  const picture = path.join(shots, 'warm-menu.png');
  fs.writeFileSync(script, 'timeout 60\nwaitfor MainMenuCanvas\nscreenshot warm-menu.png\nwait 1 frames\nquit\n');
  fs.rmSync(picture, {force: true});
  const started = performance.now();
  const child = spawn(process.env.PLUMORA_DESKTOP, [
    '--settings', path.join(run, 'settings.json'), '--data-folder', path.join(run, 'data'),
    '--cache-folder', path.join(run, 'cache'), '--pictures-folder', path.join(run, 'pictures'),
    '--window-width', '540', '--window-height', '960', '--script', script],
    {cwd: shots, env: {...process.env, SDL_VIDEODRIVER: 'offscreen'}, stdio: 'ignore'});
  while (!fs.existsSync(picture)) {
    if (child.exitCode !== null) throw new Error('the desktop run ended without the menu');
    await sleep(5);
  }
  const took = performance.now() - started;
  await new Promise((resolve) => child.exitCode !== null ? resolve() : child.on('exit', resolve));
  return took;
}

// A reload with the profile warm: from navigation to the menu's first drawn frame.
async function webWarmStart(browser, address) {
  const page = await browser.newPage();
  await page.setViewport({width: 540, height: 960, deviceScaleFactor: 1, hasTouch: true});
  // Watches from the page's start: each animation frame asks whether the
  // menu is there, then waits for the next frame drawn after that.
  await page.evaluateOnNewDocument(() => {
    const watch = () => {
      if (window.plumoraStartedAfter !== undefined) {
        const menu = Module.UTF8ToString(Module.ccall('PlumoraTargetPoint', 'number', ['string'], ['MainMenuCanvas']));
        if (menu && window.plumoraMenuSeen === undefined) window.plumoraMenuSeen = Module._PlumoraFramesDrawn();
        if (window.plumoraMenuSeen !== undefined && Module._PlumoraFramesDrawn() > window.plumoraMenuSeen) {
          window.plumoraMenuDrawnAt = performance.now();
          return;
        }
      }
      requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  await page.goto(address + '/index.html', {waitUntil: 'load'});
  await page.waitForFunction(() => window.plumoraMenuDrawnAt !== undefined, {timeout: 60000, polling: 50});
  const took = await page.evaluate(() => window.plumoraMenuDrawnAt);
  await page.close();
  return took;
}

const sizes = compressedSizes();
const gzipTotal = Object.values(sizes).reduce((sum, s) => sum + s.gzip, 0);
const server = await serve(process.env.PLUMORA_SERVE, root);
const {browser} = await launch();
try {
  // A first run fills the profile (IndexedDB, the browser's caches).
  const first = await open(browser, server.address + '/index.html');
  await tap(first, 'Continue', 60000);
  await waitFor(first, 'MainMenuCanvas');
  await sleep(1000);
  await tap(first, 'NoteClose');
  await sleep(2000);
  const before = await first.evaluate(() => Module._PlumoraFramesDrawn());
  const skippedBefore = await first.evaluate(() => Module._PlumoraFramesSkipped());
  await sleep(3000);
  const stillDrawn = (await first.evaluate(() => Module._PlumoraFramesDrawn())) - before;
  const stillSkipped = (await first.evaluate(() => Module._PlumoraFramesSkipped())) - skippedBefore;
  await first.waitForFunction(() => !Module.plumoraSync || !Module.plumoraSync.running, {timeout: 30000});
  await first.close();

  const desktop = [], web = [];
  for (let i = 0; i < kRuns; ++i) {
    desktop.push(await desktopWarmStart());
    web.push(await webWarmStart(browser, server.address));
  }
  const d = median(desktop), w = median(web);
  const mb = (n) => (n / 1e6).toFixed(2);
  console.log('Page files (raw / gzip -9 / brotli, MB):');
  for (const [name, s] of Object.entries(sizes)) console.log(`  ${name}: ${mb(s.raw)} / ${mb(s.gzip)} / ${mb(s.brotli)}`);
  console.log(`  total gzip: ${mb(gzipTotal)} MB (budget 4 MB): ${gzipTotal <= 4e6 ? 'within' : 'OVER'}`);
  console.log(`Warm start to the menu drawn, median of ${kRuns}: desktop ${d.toFixed(0)} ms, web ${w.toFixed(0)} ms` +
              ` (${(w / d).toFixed(2)}x, budget 1.5x): ${w <= 1.5 * d ? 'within' : 'OVER'}`);
  console.log(`  desktop runs: ${desktop.map((x) => x.toFixed(0)).join(' ')}; web runs: ${web.map((x) => x.toFixed(0)).join(' ')}`);
  console.log(`Still menu over 3 s: ${stillDrawn} frames drawn, ${stillSkipped} animation frames left undrawn: ` +
              `${stillDrawn === 0 ? 'within' : 'OVER'}`);
} finally {
  await browser.close();
  server.stop();
}
