// What the browser tests and the web benchmark share: Debian's Chromium
// through playwright-core, a phone's viewport, the built page served on the
// loopback address, fingers on the touch screen, and the page's state hooks.
import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';

import { serve } from './static_server.mjs';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const siteDir = process.env.LAJUR_WEB_SITE || join(repoRoot, 'build/web/site');

// A phone in portrait: 390 x 844 CSS pixels, two device pixels to one.
export const kPhone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// SwiftShader gives WebGL2 without a GPU; the rest keeps the browser from
// talking to anything but the page.
const kFlags = [
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
  '--disable-default-apps', '--disable-extensions', '--no-default-browser-check', '--mute-audio',
  '--autoplay-policy=user-gesture-required',
];

export function chromiumPath() {
  const path = process.env.LAJUR_CHROMIUM || '/usr/bin/chromium';
  if (!existsSync(path)) throw new Error(`no Chromium at ${path}: install the Debian package chromium`);
  return path;
}

// The browser (Playwright gives it a fresh profile folder), and the site on a fresh port.
export async function startBrowser() {
  if (!existsSync(join(siteDir, 'index.html')))
    throw new Error(`no page in ${siteDir}: build it with scripts/build-web`);
  const site = await serve(siteDir);
  const extra = (process.env.LAJUR_CHROMIUM_FLAGS || '').split(' ').filter(Boolean);
  const chrome = await chromium.launch({ executablePath: chromiumPath(), args: [...kFlags, ...extra] });
  return {
    site,
    chrome,
    // A phone of its own: nothing saved by another test is seen here.
    newPhone: () => chrome.newContext(kPhone),
    async stop() {
      await chrome.close();
      await site.close();
    },
  };
}

// A page of the game, watched for anything a test must fail on: a request
// outside the site, an error in the console, an uncaught exception.
export async function openGame(browser, query = '', phone = null) {
  const context = phone || (await browser.newPhone());
  const page = await context.newPage();
  const problems = [];
  const dialogs = [];
  page.on('request', (r) => {
    if (!r.url().startsWith(browser.site.url) && !r.url().startsWith('data:') && !r.url().startsWith('blob:'))
      problems.push(`request outside the site: ${r.url()}`);
  });
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console error: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()} (${r.failure()?.errorText})`));
  page.on('dialog', async (d) => {
    dialogs.push({ type: d.type(), message: d.message() });
    await d.accept();
  });
  const cdp = await context.newCDPSession(page);
  await page.goto(browser.site.url + query);
  return new Game(page, cdp, problems, dialogs, context, browser.site.url);
}

export class Game {
  constructor(page, cdp, problems, dialogs, context, siteUrl) {
    this.page = page;
    this.context = context;
    this.siteUrl = siteUrl;
    this.cdp = cdp;
    this.problems = problems;
    this.dialogs = dialogs;
    this.active = new Map();  // finger id -> touch point in CSS pixels
  }

  // The state hook's answer; before the page's script has run (or while it reloads), an empty state.
  async state() {
    const empty = { running: false, room: '', room_frame: -1, globals: {}, keys_down: [], fingers: [], page: {} };
    try {
      return await this.page.evaluate((e) => (window.lajurState ? window.lajurState() : e), empty);
    } catch (error) {
      if (/context was destroyed|navigation/i.test(error.message)) return empty;
      throw error;
    }
  }
  find(kind) { return this.page.evaluate((k) => window.lajurFind(k), kind); }

  // Waits until fn(state) holds; the page's own loop is polled, so no frame is missed by much.
  async waitFor(fn, what, timeout = 20000) {
    const started = Date.now();
    let last;
    for (;;) {
      last = await this.state();
      if (await fn(last)) return last;
      if (Date.now() - started > timeout)
        throw new Error(`waited ${timeout} ms for ${what}; last state: room ${last.room}, frame ${last.room_frame}`);
      await this.page.waitForTimeout(15);
    }
  }

  waitForRoom(room, timeout) { return this.waitFor((s) => s.room === room, `the room ${room}`, timeout); }

  // Touch space (640 x 960, letterboxed in the middle of the page) to CSS pixels.
  toPage(x, y) {
    const { width, height } = kPhone.viewport;
    const gw = Math.min(width, (height * 2) / 3), gh = (gw * 3) / 2;
    return { x: (width - gw) / 2 + (x * gw) / 640, y: (height - gh) / 2 + (y * gh) / 960 };
  }

  // The middle of an instance's box, in touch space.
  async centreOf(kind) {
    const found = await this.find(kind);
    if (!found.instances.length) throw new Error(`no ${kind} in the room`);
    const [x1, y1, x2, y2] = found.instances[0].box, v = found.view;
    return { x: (((x1 + x2) / 2 - v.x) * 640) / v.w, y: (((y1 + y2) / 2 - v.y) * 960) / v.h };
  }

  async sendTouches(type) {
    const touchPoints = [...this.active].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }));
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  }

  // Fingers by id, at touch-space points; each stays down until lifted.
  async fingerDown(id, x, y) {
    this.active.set(id, this.toPage(x, y));
    await this.sendTouches('touchStart');
  }

  async fingerMove(id, x, y) {
    this.active.set(id, this.toPage(x, y));
    await this.sendTouches('touchMove');
  }

  async fingerUp(id) {
    this.active.delete(id);
    await this.sendTouches('touchEnd');
  }

  async tap(x, y, holdMs = 40) {
    await this.fingerDown(99, x, y);
    await this.page.waitForTimeout(holdMs);
    await this.fingerUp(99);
  }

  async tapOn(kind) {
    const p = await this.centreOf(kind);
    await this.tap(p.x, p.y);
  }
}

// Runs in the page: how many colours a screenshot has and how much of it is black.
export async function describeScreenshot(base64) {
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const g = canvas.getContext('2d');
  g.drawImage(bitmap, 0, 0);
  const { data } = g.getImageData(0, 0, bitmap.width, bitmap.height);
  const colours = new Set();
  let black = 0;
  for (let i = 0; i < data.length; i += 4) {
    colours.add((data[i] >> 3) * 1024 + (data[i + 1] >> 3) * 32 + (data[i + 2] >> 3));
    if (data[i] + data[i + 1] + data[i + 2] < 24) black++;
  }
  return { colours: colours.size, black: black / (data.length / 4) };
}

// Every test ends here: nothing went wrong on the page meanwhile.
export async function finish(game) {
  assert.deepEqual(game.problems, [], 'the page loaded from outside its site or logged an error');
  await game.context.close();
}
