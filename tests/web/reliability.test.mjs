// What a phone does to a page that the game must survive: two tabs of the
// game saving into the one data folder, and the WebGL context lost in the
// middle of a song and given back. Every test fails on a request outside the
// page's own site and on any error in the page's console.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { describeScreenshot, openGame, startBrowser } from './browser.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.stop(); });

async function finish(...games) {
  for (const game of games) assert.deepEqual(game.problems, [], 'the page loaded from outside its site or logged an error');
  await games[0].context.close();
}

// Waits until the tab has kept every file it wrote since `syncs` stores.
function waitForKept(game, syncs) {
  return game.waitFor((s) => s.storage.syncs > syncs && !s.storage.pending && !s.storage.unsynced.length,
                      'the data folder to be kept');
}

async function tapAndKeep(game, kind) {
  const syncs = (await game.state()).storage.syncs;
  await game.tapOn(kind);
  await waitForKept(game, syncs);
}

describe('two tabs', () => {
  it('saving settings in turn keep both tabs\' files', async () => {
    const phone = await browser.newPhone();
    const first = await openGame(browser, '?room=room_setting', phone);
    const second = await openGame(browser, '?room=room_setting', phone);
    await first.waitForRoom('room_setting');
    await second.waitForRoom('room_setting');
    await tapAndKeep(first, 'kotak');         // the music drop: setting.ini
    await tapAndKeep(second, 'vibrate_off');  // the vibration: vibrate.ini
    await tapAndKeep(first, 'cm2');           // the fret distance: jarak.ini
    // A third tab reads back what IndexedDB holds.
    const third = await openGame(browser, '?room=room_setting', phone);
    const s = await third.waitForRoom('room_setting');
    const files = await third.page.evaluate(() =>
      ['setting.ini', 'vibrate.ini', 'jarak.ini'].map((name) => window.lajurTest.readFile(name)));
    assert.match(files[0] || '', /global\.suara=true/, 'the first tab\'s setting.ini');
    assert.match(files[1] || '', /global\.vibrate=true/, 'the second tab\'s vibrate.ini');
    assert.match(files[2] || '', /global\.ccm2=true/, 'the first tab\'s jarak.ini');
    assert.equal(s.globals['global.suara'], 1);
    assert.equal(s.globals['global.getar'], 1);
    assert.equal(s.globals['global.ccm2'], 1);
    await finish(first, second, third);
  });
});

// A chart of our own for Indonesia Pusaka: five yellow notes the bot takes,
// at room frames 380, 440, ... 620, then the end marker at 700.
const kChart = [184, 304, 424, 544, 664].map((x) => ['obj_yellow', x, 112]).concat([['obj_pindah_room', 824, 112]])
  .map(([name, x, y], i) => `[instance_${i}]\nname=${name}\nX=${x}\nY=${y}\n`).join('\n');
const kResumeKey = { x: 495, y: 460 };
const kHit = 'global.dapat', kMiss = 'global.tinggal', kPaused = 'global.jalan';

describe('a lost WebGL context', () => {
  it('in the middle of a song is made anew; the song goes on to its result with its score', async () => {
    const phone = await browser.newPhone();
    const first = await openGame(browser, '', phone);
    await first.waitForRoom('menu');
    const syncs = (await first.state()).storage.syncs;
    await first.page.evaluate((chart) => window.lajurTest.putFile('charts/indonesia_pusaka.ini', chart), kChart);
    await waitForKept(first, syncs);
    await first.page.close();
    const game = await openGame(browser, '?room=room_indonesia_pusaka&autoplay=1', phone);
    await game.waitFor((s) => s.globals[kHit] >= 2, 'the bot to take two notes');

    await game.page.evaluate(() => {
      window.lajurLoseContext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
      window.lajurLoseContext.loseContext();
    });
    const lost = await game.waitFor((s) => s.page.graphics_lost === 1 && s.globals[kPaused] === 1, 'the pause');
    const music = lost.audio.voices.indonesia_pusaka;
    assert.equal(music.state, 'paused');
    assert.equal(lost.globals[kHit], 2, 'the score as it stood');
    const camera = (await game.find('obj_player')).instances[0].x;
    await game.page.waitForTimeout(300);
    assert.equal((await game.find('obj_player')).instances[0].x, camera, 'the rig stands while the context is lost');

    await game.page.evaluate(() => window.lajurLoseContext.restoreContext());
    const back = await game.waitFor((s) => s.page.graphics_restored === 1 && !s.audio.held, 'the context back');
    assert.equal(back.globals[kPaused], 1, 'still paused, as after a suspension');
    assert.equal(back.audio.voices.indonesia_pusaka.position, music.position, 'the music kept its place');
    await game.page.waitForTimeout(200);
    const look = await game.page.evaluate(describeScreenshot, (await game.page.screenshot()).toString('base64'));
    assert.ok(look.colours > 100 && look.black < 0.6, `the paused song is drawn again (${JSON.stringify(look)})`);

    await game.tap(kResumeKey.x, kResumeKey.y);
    const going = await game.waitFor((s) => s.globals[kPaused] === 0, 'the resume');
    const again = going.audio.voices.indonesia_pusaka;
    assert.equal(again.state, 'playing');
    assert.ok(again.position >= music.position && again.position < music.position + 0.5,
              `the music goes on from ${music.position}, not ${again.position}`);

    // A phone's system may stop the audio itself while the page is away; back on screen, it plays on.
    await game.waitFor((s) => s.audio.context === 'running', 'the audio to run after the touch');
    await game.page.evaluate(() => Lajur.audio.ctx.suspend());
    await game.waitFor((s) => s.audio.context === 'suspended', 'the system to stop the audio');
    await game.page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await game.waitFor((s) => s.audio.context === 'running', 'the audio to run again');
    const result = await game.waitForRoom('berakhir_indonesia_pusaka', 30000);
    assert.equal(result.globals[kHit], 5);
    assert.equal(result.globals[kMiss], 0);
    assert.equal(result.globals['global.scorepusaka'], 350);
    await finish(game);
  });
});
