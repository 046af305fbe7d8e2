// Figures of the web front end in headless Chromium on the loopback address,
// printed and never asserted:
// - time from the page's navigation to the menu's first frame;
// - bytes the page loads up to the menu, with one song, and with every song,
//   over the wire as served (the gzip forms the build puts beside the program
//   and package go to a browser that accepts them) and as stored;
// - frame times (median, 99th percentile) during play, from the page's own counter,
//   how far the rig runs ahead of the music it follows, and the sync meter's figures.
//
//   node bench/web_bench.mjs [SITE]   (SITE defaults to build/web/site; run tests/web/run once first
//                                      or `npm ci` in tests/web, which holds playwright-core)
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

if (process.argv[2]) process.env.LAJUR_WEB_SITE = process.argv[2];
const { openGame, siteDir, startBrowser } = await import('../tests/web/browser.mjs');

const kLoads = 5;
const kPlaySeconds = 12;

function quantile(values, q) {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

const kb = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`;
const ms = (v) => `${v.toFixed(1)} ms`;

function storedSize(path) {
  return statSync(join(siteDir, path.replace(/^\//, '') || 'index.html')).size;
}

async function startupTimes(browser) {
  const menu = [], first = [];
  for (let i = 0; i < kLoads; i++) {
    const game = await openGame(browser);
    const s = await game.waitFor((st) => st.page.rooms_first_shown_ms.menu > 0, 'the menu');
    menu.push(s.page.rooms_first_shown_ms.menu);
    first.push(s.page.ready_at_ms);
    await game.context.close();
  }
  return { menu, first };
}

async function transferSizes(browser) {
  browser.site.served.clear();
  const game = await openGame(browser);
  await game.waitForRoom('menu');
  await game.page.waitForTimeout(500);
  const toMenu = new Map(browser.site.served);
  await game.tapOn('object90');
  await game.waitForRoom('list_lagu');
  await game.tapOn('tombol_indonesia_pusaka');
  await game.waitFor((st) => st.audio.voices.indonesia_pusaka?.loaded, 'the music');
  const withSong = new Map(browser.site.served);
  await game.context.close();
  const musicDir = join(siteDir, 'music');
  const allMusic = readdirSync(musicDir).reduce((sum, f) => sum + statSync(join(musicDir, f)).size, 0);
  return { toMenu, withSong, allMusic };
}

async function playFrames(browser) {
  const game = await openGame(browser, '?room=room_indonesia_pusaka&autoplay=1');
  await game.tap(320, 200);  // the first touch lets the audio start
  await game.waitFor((st) => st.room_frame >= 360, 'the rig to run', 30000);
  await game.page.evaluate(() => window.lajurTest.frameTimes());
  const leads = [];
  const until = Date.now() + kPlaySeconds * 1000;
  let s;
  while (Date.now() < until) {
    s = await game.state();
    const music = s.audio.voices.indonesia_pusaka;
    // The starter plays the music in room frame 319, one frame before the rig moves.
    if (music?.state === 'playing' && music.position > 0) leads.push((s.room_frame - 319) / 60 - music.position);
    await game.page.waitForTimeout(250);
  }
  const times = await game.page.evaluate(() => window.lajurTest.frameTimes());
  await game.context.close();
  return { times, leads, sync: s.sync, hits: s.globals['global.dapat'], misses: s.globals['global.tinggal'] };
}

const browser = await startBrowser();
try {
  const start = await startupTimes(browser);
  console.log(`page load to the menu's first frame (${kLoads} loads, loopback): median ${ms(quantile(start.menu, 0.5))}, ` +
              `all ${start.menu.map((v) => v.toFixed(0)).join(' ')} ms; ` +
              `to the first frame of all: median ${ms(quantile(start.first, 0.5))}`);

  const sizes = await transferSizes(browser);
  const sum = (m) => [...m.values()].reduce((a, b) => a + b, 0);
  const parts = [...sizes.toMenu].map(([path, bytes]) => `${path.replace(/^\//, '') || 'index.html'} ${kb(bytes)}`);
  const stored = [...sizes.toMenu.keys()].reduce((a, p) => a + storedSize(p), 0);
  console.log(`loaded up to the menu: ${kb(sum(sizes.toMenu))} (${(sum(sizes.toMenu) / 1e6).toFixed(2)} MB) over the wire ` +
              `as served (${parts.join(', ')}); ${kb(stored)} as stored`);
  console.log(`with one song (Indonesia Pusaka): ${kb(sum(sizes.withSong))}; with all nine songs: ` +
              `${kb(sum(sizes.toMenu) + sizes.allMusic)}`);

  const play = await playFrames(browser);
  const interval = play.times.interval_ms.filter((v) => v > 0), work = play.times.work_ms;
  console.log(`play, ${kPlaySeconds} s with the bot (${interval.length} refreshes, ${play.hits} hits, ${play.misses} misses): ` +
              `refresh interval median ${ms(quantile(interval, 0.5))}, p99 ${ms(quantile(interval, 0.99))}; ` +
              `work per refresh median ${ms(quantile(work, 0.5))}, p99 ${ms(quantile(work, 0.99))}`);
  const on = play.sync.on_time;
  console.log(`sync meter, every picture after its swap against the music heard then (${play.sync.music_seconds.toFixed(1)} s ` +
              `of music): on time ${on.pictures}, gap largest ${ms(on.largest_ms)}, median ${ms(on.median_ms)}, ` +
              `p99 ${ms(on.p99_ms)}; stalled ${play.sync.stalled.pictures} (largest ${ms(play.sync.stalled.largest_ms)}); ` +
              `drift ${play.sync.drift_ms_per_minute.toFixed(2)} ms a minute`);
  if (play.leads.length)
    console.log(`rig ahead of the music: median ${ms(1000 * quantile(play.leads, 0.5))}, ` +
                `largest ${ms(1000 * Math.max(...play.leads.map(Math.abs)))} (${play.leads.length} samples)`);
} finally {
  await browser.stop();
}
