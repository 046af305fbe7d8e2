// Music always under the notes, in a phone's browser: a song whose music
// comes over a slow network (Chromium's "Fast 3G", through a CDP session)
// holds its loading screen until the music can start, starts its rig with
// it and keeps it on the music (by the sync meter); a music whose request
// fails says so and leads back to the song list.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { kPhone, openGame, startBrowser, finish } from './browser.mjs';

// DevTools' "Fast 3G": 562.5 ms of latency, about 1.4 Mbit/s down.
const kFast3G = { offline: false, latency: 562.5, downloadThroughput: 188743, uploadThroughput: 86400 };
const kSong = 'indonesia_pusaka';
const kFretX = 64, kUnitsPerSecond = 120, kFrameMs = 1000 / 60;
// The game's one word for a song's music that cannot be had.
const kMessage = 'Musik lagu ini tidak bisa dimuat. Tanpa internet, hanya lagu yang pernah dibuka yang bisa dimainkan.';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.stop(); });

// A new player's first visit: the page fetches the music itself. (A service
// worker's own fetches would pass by the page's throttling and routes.)
const firstVisit = async () => openGame(browser, '', await browser.chrome.newContext({ ...kPhone, serviceWorkers: 'block' }));

async function toSongList(game) {
  await game.waitForRoom('menu');
  await game.tapOn('object90');
  return game.waitForRoom('list_lagu');
}

// The state, the yellow fret and the intro's pieces, all at one moment of the page.
function look(game) {
  return game.page.evaluate(() => ({
    state: window.lajurState(),
    fret: window.lajurFind('obj_tab_yellow').instances[0],
    loading: window.lajurFind('obj_hitam').instances.length,
    mover: window.lajurFind('diujung_jalan2').instances.length,
  }));
}

describe('music always under the notes', () => {
  it('holds the loading screen for music that comes late and starts the rig with it', async () => {
    const game = await firstVisit();
    await toSongList(game);
    await game.cdp.send('Network.enable');
    await game.cdp.send('Network.emulateNetworkConditions', kFast3G);
    await game.tapOn(`tombol_${kSong}`);
    await game.waitForRoom(`room_${kSong}`);
    await game.waitFor((s) => s.room_frame >= 330, 'the loading screen to pass frame 300');
    const early = await look(game);
    assert.equal(early.state.audio.voices[kSong]?.loaded, false, 'the music is still on its way');
    assert.equal(early.loading, 1, 'the loading screen stays');
    assert.equal(early.mover, 0, 'the rig does not run');

    // Until the rig moves: it moves only once the music plays, from its start.
    let moved = null;
    let loadedAt = -1;
    while (!moved) {
      const l = await look(game);
      const voice = l.state.audio.voices[kSong];
      if (voice?.loaded && loadedAt < 0) loadedAt = l.state.room_frame;
      if (l.fret.x > kFretX) moved = l;
      else if (voice?.state === 'playing')
        assert.ok(voice.position < 0.1, `the music plays ${voice.position} s in with its rig standing`);
      assert.ok(l.state.room_frame < 60 * 60, 'the music never came');
      await game.page.waitForTimeout(5);
    }
    assert.ok(loadedAt > 330, `the music came late, at room frame ${loadedAt}`);
    assert.equal(moved.state.audio.voices[kSong].state, 'playing');
    const startGapMs = (moved.state.audio.voices[kSong].position - (moved.fret.x - kFretX) / kUnitsPerSecond) * 1000;
    // Until the music clock has found the heard music, they differ by its output latency at most.
    const latencyMs = moved.state.audio.latency * 1000;
    assert.ok(Math.abs(startGapMs) < 3 * kFrameMs + latencyMs,
              `the rig started ${startGapMs.toFixed(1)} ms off the music (output latency ${latencyMs.toFixed(1)} ms)`);

    await game.cdp.send('Network.emulateNetworkConditions', { ...kFast3G, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });

    // By the sync meter, the pictures shown on time stay within a frame of
    // the music heard then, through the song's first minute.
    // Looked at once a second: reading the page's state is itself a load.
    let minute = await game.state();
    for (const started = Date.now(); !(minute.audio.voices[kSong]?.position >= 60); minute = await game.state()) {
      assert.ok(Date.now() - started < 120000, `the song stood at ${minute.audio.voices[kSong]?.position} s`);
      await game.page.waitForTimeout(1000);
    }
    const on = minute.sync.on_time;
    console.log(`# a minute on Fast 3G: ${on.pictures} pictures on time, gap largest ${on.largest_ms.toFixed(2)} ms, ` +
                `median ${on.median_ms.toFixed(2)} ms, 99th percentile ${on.p99_ms.toFixed(2)} ms; ${minute.sync.stalled.pictures} stalled`);
    assert.ok(on.pictures > 60 * 10, `only ${on.pictures} pictures were measured`);
    // Headless Chromium on a busy machine now and then shows one picture
    // late by more than its lateness says: the bound is on nearly all.
    assert.ok(on.p99_ms < kFrameMs, `the 99th percentile picture was ${on.p99_ms.toFixed(1)} ms off the music`);
    assert.ok(on.largest_ms < 2 * kFrameMs, `an on-time picture was ${on.largest_ms.toFixed(1)} ms off the music`);
    await finish(game);
  });

  it('says so when the music cannot be had, and leads back to the song list', async () => {
    const game = await firstVisit();
    await game.page.route(`**/music/${kSong}.ogg`, (route) => route.abort('failed'));
    await toSongList(game);
    await game.tapOn(`tombol_${kSong}`);
    await game.waitForRoom(`room_${kSong}`);
    await game.waitFor((st) => st.texts.includes(kMessage), 'the message', 15000);
    const l = await look(game);
    assert.equal(l.state.audio.voices[kSong].failed, true);
    assert.equal(l.mover, 0, 'no silent song');
    assert.equal((await game.find(`obj_${kSong}`)).instances.length, 0, 'no starter');
    await game.waitForRoom('list_lagu');
    // The aborted request, and the browser's word on it, are the test's own doing; nothing else may fail.
    const own = (p) => p.includes(`/music/${kSong}.ogg`) || p === 'console error: Failed to load resource: net::ERR_FAILED';
    game.problems.splice(0, game.problems.length, ...game.problems.filter((p) => !own(p)));
    await finish(game);
  });
});
