// The web build played in headless Chromium by touch: first run, Continue,
// the menu, Play, Download, one category dressed, Camera, Save (a download
// of the PNG). The menu and the dressed stage are compared with the desktop
// build's screenshots at the same size, and a reload in the same profile
// finds the saved look again (IndexedDB).
//
// tests/web/run sets the environment: PLUMORA_WEB_ROOT (build/web),
// PLUMORA_SERVE and PLUMORA_DESKTOP (the desktop build's programs),
// PLUMORA_WEB_NODE_MODULES, PLUMORA_WEB_SHOTS (where the screenshots go).
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import net from 'node:net';
import fs from 'node:fs';
import path from 'node:path';
import {differingShare, launch, open, serve, shot, sleep, tap, tapIfShown, waitFor, waitLog} from './page.mjs';

const shots = process.env.PLUMORA_WEB_SHOTS;
const root = process.env.PLUMORA_WEB_ROOT;

// Same layout, different rasterisers (SwiftShader's WebGL and stb's glyphs on
// the page, Mesa and SDL_ttf on the desktop): a pixel counts as different
// past 48 levels in a channel, and at most 3% of them may be.
const kChannelTolerance = 48;
const kDesktopShare = 0.03;
// A first run colours the characters at random, and the two builds' random
// sources differ: the stage's world (above the panels) is left out of the
// comparison with the desktop; the reload compares it with the page's own.
const kStageWorld = {x: 100, y: 60, width: 360, height: 420};

let server;
let browser;

before(async () => {
  fs.rmSync(shots, {recursive: true, force: true});
  fs.mkdirSync(shots, {recursive: true});
  server = await serve(process.env.PLUMORA_SERVE, root);
  ({browser} = await launch());
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

// The desktop build through the same path, offscreen, from empty folders.
function desktopShots() {
  const run = path.join(shots, 'desktop-run');
  fs.mkdirSync(run, {recursive: true});
  fs.writeFileSync(path.join(run, 'settings.json'), '{}');
  const result = spawnSync(process.env.PLUMORA_DESKTOP, [
    '--settings', path.join(run, 'settings.json'), '--data-folder', path.join(run, 'data'),
    '--cache-folder', path.join(run, 'cache'), '--pictures-folder', path.join(run, 'pictures'),
    '--window-width', '540', '--window-height', '960',
    '--script', path.join(path.dirname(new URL(import.meta.url).pathname), 'desktop_play.txt')],
    {cwd: shots, env: {...process.env, SDL_VIDEODRIVER: 'offscreen'}, encoding: 'utf8', timeout: 240000});
  assert.equal(result.status, 0, 'the desktop run failed:\n' + result.stderr);
}

test('first run to a saved picture by touch, laid out as on the desktop, kept over a reload', async () => {
  desktopShots();
  const page = await open(browser, server.address + '/index.html');
  await tap(page, 'Continue', 60000);
  await waitFor(page, 'MainMenuCanvas');
  await sleep(1000);
  await tap(page, 'NoteClose');
  await sleep(2000);
  const menu = await shot(page, path.join(shots, 'web-menu.png'));

  await tap(page, 'Play');
  await waitFor(page, 'Download');
  await sleep(1000);
  await tap(page, 'Download');
  await waitLog(page, 'Showing interstitial ad.');
  await tap(page, 'AdClose');
  await sleep(1000);
  // The second item of the first category (another skin tone), at its canvas point.
  await tap(page, '268,1540');
  await sleep(2000);
  const dressed = await shot(page, path.join(shots, 'web-dressed.png'));

  await tap(page, 'Camera');
  await tap(page, 'Save');
  await tap(page, 'Yes');
  await waitLog(page, 'Showing interstitial ad.');
  await tap(page, 'AdClose');
  await waitFor(page, 'OK');
  const downloads = await page.evaluate(() => Module.plumoraDownloads || []);
  assert.equal(downloads.length, 1, 'one picture offered as a download: ' + JSON.stringify(downloads));
  assert.match(downloads[0], /^Plumora_.*\.png$/);
  await tap(page, 'OK');

  const menuShare = differingShare(menu, path.join(shots, 'desktop-menu.png'), kChannelTolerance);
  const dressedShare = differingShare(dressed, path.join(shots, 'desktop-dressed.png'), kChannelTolerance, kStageWorld);
  console.log(`differing from the desktop: menu ${(menuShare * 100).toFixed(2)}%, dressed ${(dressedShare * 100).toFixed(2)}%`);
  assert.ok(menuShare <= kDesktopShare, `the menu differs from the desktop's in ${(menuShare * 100).toFixed(2)}% of its pixels`);
  assert.ok(dressedShare <= kDesktopShare, `the dressed stage differs from the desktop's in ${(dressedShare * 100).toFixed(2)}% of its pixels`);

  // Back to the menu: a save moment. Everything saved reaches IndexedDB
  // before the page goes.
  await tap(page, 'Home');
  await tap(page, 'Yes');
  await waitFor(page, 'MainMenuCanvas');
  await page.waitForFunction(() => Module.plumoraSync && Module.plumoraSync.done > 0 && !Module.plumoraSync.running,
                             {timeout: 30000});
  await page.close();

  const again = await open(browser, server.address + '/index.html');
  // No first-run dialog and no note this time: straight to the menu.
  await waitFor(again, 'MainMenuCanvas', 60000);
  await sleep(1000);
  await shot(again, path.join(shots, 'web-reloaded-menu.png'));
  await tap(again, 'Play');
  await waitFor(again, 'Camera', 60000);
  // A stage played before asks whether to reset the character: no, the saved
  // look stays. The house interstitial waits for that answer, then comes.
  await tap(again, 'No');
  await tapIfShown(again, 'AdClose', 3000);
  await sleep(2000);
  const reloaded = await shot(again, path.join(shots, 'web-reloaded.png'));
  const keptShare = differingShare(reloaded, dressed, 8);
  assert.ok(keptShare <= 0.002, `after a reload the stage differs from the saved look in ${(keptShare * 100).toFixed(2)}%`);
  await again.close();
});

// A content server that takes the connection and never answers: the page's
// fetch gives up after the connect time-out set in the page's address, and
// the game offers to try again, as the desktop's libcurl time-out does.
test('a content server that never answers times out as the settings say', async () => {
  const sockets = [];
  const silent = net.createServer((socket) => sockets.push(socket));
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  try {
    const content = `http://127.0.0.1:${silent.address().port}/plumora-4`;
    const page = await open(browser, `${server.address}/index.html?content-address=${encodeURIComponent(content)}&connect-timeout=1`);
    const started = Date.now();
    await waitLog(page, 'Timeout was reached: Connection timed out after', 20000);
    const took = Date.now() - started;
    assert.ok(took < 10000, `the time-out came after ${took} ms`);
    await waitFor(page, 'Retry', 20000);
    // A setting the game does not know stops it with one line naming it.
    const wrong = await open(browser, `${server.address}/index.html?no-such-setting=1`);
    await waitLog(wrong, 'plumora: unknown setting --no-such-setting', 20000);
    await wrong.close();
    await page.close();
  } finally {
    for (const s of sockets) s.destroy();
    silent.close();
  }
});
