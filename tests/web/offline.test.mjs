// The page with no connection, over the loopback address (a secure
// context): its service worker keeps the page, the game and each song the
// player opened, so a reload offline starts the game and plays that song to
// its end; a song never opened says its music cannot be had, and the list
// comes back; with the connection back, that song plays.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { openGame, siteDir, startBrowser } from './browser.mjs';
import { serve } from './static_server.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.stop(); });

// A short chart of ours for Indonesia Pusaka: a green note, then the end marker in room frame 420.
const kChart = '[instance_0]\nname=obj_green\nX=184\nY=100\n\n[instance_1]\nname=obj_pindah_room\nX=264\nY=112\n';
const kMessage = 'Musik lagu ini tidak bisa dimuat. Tanpa internet, hanya lagu yang pernah dibuka yang bisa dimainkan.';

describe('with no connection', () => {
  it('starts from what was kept, plays an opened song to its end, says an unopened one has no music until the connection is back', async () => {
    const phone = await browser.newPhone();
    const game = await openGame(browser, '', phone);
    await game.waitForRoom('menu');
    // The first visit: the worker comes and takes the page; our chart goes in the data folder.
    await game.waitFor((s) => s.offline.registered && s.offline.controlled, 'the service worker to serve the page');
    await game.page.evaluate((chart) => window.lajurTest.putFile('charts/indonesia_pusaka.ini', chart), kChart);
    await game.waitFor((s) => s.storage.syncs > 0 && !s.storage.pending, 'the data folder to be kept');
    // A song opened online: its music is fetched, and kept.
    await game.page.goto(`${game.siteUrl}?room=room_indonesia_pusaka&autoplay=1`);
    await game.waitFor((s) => s.audio.voices.indonesia_pusaka?.loaded, 'the music to be decoded');
    const kept = await game.page.evaluate(async () => !!(await caches.match('music/indonesia_pusaka.ogg')));
    assert.ok(kept, 'the opened song is kept');

    // No connection at all: the browser is told so, and the site is no longer served.
    await phone.setOffline(true);
    await browser.site.close();
    await assert.rejects(fetch(game.siteUrl), 'nothing answers at the site');
    // Offline, the page comes from what was kept and plays the song to its end, with its music.
    await game.page.reload();
    let s = await game.waitFor((st) => st.room === 'room_indonesia_pusaka' && st.room_frame >= 0, 'the game offline');
    s = await game.waitFor((st) => st.audio.voices.indonesia_pusaka?.state === 'playing', 'the kept music to play');
    assert.equal(s.audio.voices.indonesia_pusaka.failed, false);
    s = await game.waitForRoom('berakhir_indonesia_pusaka', 30000);
    assert.equal(s.globals['global.scorepusaka'], 70);
    assert.equal(s.globals['global.tinggal'], 0);

    // A song never opened: its music cannot be had, the loading screen says so, and the list comes back.
    await game.page.goto(`${game.siteUrl}?room=room_garuda`);
    s = await game.waitFor((st) => st.room === 'room_garuda' && st.texts.includes(kMessage), 'the message');
    assert.equal(s.audio.voices.garuda_pancasila.failed, true);
    await game.waitForRoom('list_lagu', 20000);

    // The connection back, the same song from the list fetches its music and plays.
    const port = Number(new URL(game.siteUrl).port);
    const site = await serve(siteDir, port);
    await phone.setOffline(false);
    // The keys move the focus a row a press, each held a few frames as a hand does.
    for (let tries = 0; tries < 20; tries++) {
      const at = (await game.state()).focus.index;
      if (at === 7) break;
      await game.page.keyboard.press(at < 7 ? 'ArrowDown' : 'ArrowUp', { delay: 50 });
      await game.waitFor((st) => st.focus.index !== at, 'the focus to move');
    }
    await game.waitFor((st) => st.focus.index === 7, 'the focus on Garuda Pancasila');
    await game.page.keyboard.press('Enter', { delay: 50 });
    s = await game.waitFor((st) => st.room === 'room_garuda' && st.audio.voices.garuda_pancasila?.loaded,
                           'the music fetched once the connection is back');
    assert.equal(s.audio.voices.garuda_pancasila.failed, false);
    assert.ok(!s.texts.includes(kMessage));
    s = await game.waitFor((st) => st.room === 'room_garuda' && st.audio.voices.garuda_pancasila.state === 'playing',
                           'the song to play', 20000);
    assert.ok(!s.texts.includes(kMessage));
    await site.close();

    // What failed on the way is the unopened song's music (and the console's echo of it), and that alone.
    assert.ok(game.problems.some((p) => /request failed: .*music\/garuda_pancasila\.ogg/.test(p)));
    const expected = (p) => /garuda_pancasila\.ogg/.test(p) || /^console error: Failed to load resource: net::ERR_FAILED$/.test(p);
    assert.deepEqual(game.problems.filter((p) => !expected(p)), []);
    await game.context.close();
  });
});
