// The whole game in a phone's browser: Debian's Chromium with a 390 x 844
// touch screen, the page built by scripts/build-web. Every test fails on a
// request outside the page's own site and on any error in the page's console.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

import { describeScreenshot, openGame, repoRoot, siteDir, startBrowser, finish } from './browser.mjs';

// A short chart of our own for Indonesia Pusaka: the frets start at x 64 and
// move 2 units a frame from room frame 320, so a note at x reaches them in
// room frame 320 + (x - 64) / 2.
const kChart = [
  ['obj_green', 184, 100],        // frame 380: held by one finger
  ['obj_yellow', 304, 112],       // frame 440: a chord, two fingers
  ['obj_blue', 304, 118],
  ['obj_red', 464, 106],          // after the pauses: left alone, a miss
  ['obj_pindah_room', 584, 112],  // the end marker: the result room
].map(([name, x, y], i) => `[instance_${i}]\nname=${name}\nX=${x}\nY=${y}\n`).join('\n');

// Lane keys in touch space (the song room's touch keys).
const kGreen = { x: 90, y: 800 }, kYellow = { x: 306, y: 800 }, kBlue = { x: 406, y: 800 }, kOrange = { x: 500, y: 600 };
const kResumeKey = { x: 495, y: 460 };
const kHit = 'global.dapat', kMiss = 'global.tinggal', kPaused = 'global.jalan';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.stop(); });

async function toSongList(game) {
  await game.waitForRoom('menu');
  await game.tapOn('object90');
  return game.waitForRoom('list_lagu');
}

// Steps of one play that build on each other: once one fails, the rest are skipped.
function stepsOf(t) {
  let failed = null;
  return (name, fn) => {
    if (failed) return t.test(name, { skip: `after "${failed}" failed` }, () => {});
    return t.test(name, async () => {
      try {
        await fn();
      } catch (error) {
        failed = name;
        throw error;
      }
    });
  };
}

async function waitForSaved(game) {
  return game.waitFor((s) => s.storage.syncs > 0 && !s.storage.pending, 'the data folder to be kept');
}

describe('the page', () => {
  it('reaches the menu, drawn sharp on a high-density screen, with the house banner', async () => {
    const game = await openGame(browser);
    const s = await game.waitForRoom('menu');
    assert.ok(s.page.ready_at_ms > 0, 'the first frame was reported');
    const canvas = await game.page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height, loading: document.getElementById('loading').hidden };
    });
    assert.deepEqual(canvas, { w: 780, h: 1688, loading: true }, 'the drawable has two pixels to a CSS pixel');
    await game.waitFor((st) => st.banner, 'the banner to be added');
    await finish(game);
  });

  it('loads no song before a song room asks for it, then only that one', async () => {
    const game = await openGame(browser);
    const music = [];
    game.page.on('request', (r) => { if (r.url().includes('/music/')) music.push(r.url().replace(game.siteUrl, '')); });
    await toSongList(game);
    assert.deepEqual(music, [], 'the menu and the list fetch no music');
    await game.tapOn('tombol_indonesia_pusaka');
    await game.waitForRoom('room_indonesia_pusaka');
    await game.waitFor((st) => st.audio.voices.indonesia_pusaka?.loaded, 'the music to be decoded');
    assert.deepEqual(music, ['music/indonesia_pusaka.ogg']);
    await finish(game);
  });

  it('decodes OGG Vorbis in wasm as the browser does, for browsers that cannot', async () => {
    const game = await openGame(browser);
    await game.waitForRoom('menu');
    const { wasm, browser: own } = await game.page.evaluate(() => window.lajurTest.decodeBothWays('button_sound'));
    assert.equal(wasm.channels, own.channels);
    // The browser resamples to its own rate; the length and the loudness stay.
    assert.ok(Math.abs(wasm.duration - own.duration) < 0.001, `${wasm.duration} s against ${own.duration} s`);
    assert.ok(own.rms > 0.01 && Math.abs(wasm.rms - own.rms) < 0.03 * own.rms, `loudness ${wasm.rms} against ${own.rms}`);
    await finish(game);
  });

  it('opens the share links in a new window when online, and says it cannot when offline', async () => {
    const game = await openGame(browser);
    await game.waitForRoom('menu');
    // The window stays unopened: the test may not reach outside the site.
    await game.page.evaluate(() => { window.open = () => null; });
    await game.tapOn('obj_facebook');
    await game.waitFor((s) => s.page.opened.length === 1, 'the first link');
    await game.tapOn('obj_twitter');
    const s = await game.waitFor((st) => st.page.opened.length === 2, 'the second link');
    assert.match(s.page.opened[0], /^https:\/\/[^/]+\/sharer\.php\?u=https:\/\/[^/]+\/store\/apps\/details\?id=/);
    assert.match(s.page.opened[1], /^http:\/\/[^/]+\/intent\/tweet\?text=.*&url=http%3A%2F%2F/);
    assert.deepEqual(game.dialogs, []);
    await game.context.setOffline(true);
    await game.tapOn('obj_facebook');
    await game.waitFor(() => game.dialogs.length === 1, 'the offline message');
    assert.equal(game.dialogs[0].message, 'Anda Tidak Terhubung Dengan Internet!');
    assert.equal((await game.state()).page.opened.length, 2, 'nothing opened offline');
    await game.context.setOffline(false);
    // An offline phone fails what the browser loads by itself meanwhile (the icon); nothing else may fail.
    game.problems.splice(0, game.problems.length, ...game.problems.filter((p) => !/INTERNET_DISCONNECTED/.test(p)));
    await finish(game);
  });

  it('quits to a closing screen whose button starts the game again', async () => {
    const game = await openGame(browser);
    await game.waitForRoom('menu');
    await game.tapOn('object88');
    await game.waitFor((s) => s.page.closed && s.quit, 'the closing screen');
    assert.equal(await game.page.isVisible('#closed'), true);
    assert.equal(await game.page.isVisible('#canvas'), false);
    await game.page.click('#again');
    await game.waitForRoom('menu');
    await finish(game);
  });
});

describe('the address', () => {
  it('reads the front end options the other front ends take, and refuses what a page cannot do', async () => {
    const game = await openGame(browser);
    await game.waitForRoom('menu');
    const cases = [
      ['', { args: [], error: '', room: '' }],
      ['?room=room_setting', { args: ['--room', 'room_setting'], error: '', room: 'room_setting' }],
      ['?autoplay=1&room=list_lagu', { args: ['--autoplay', '--room', 'list_lagu'], error: '', autoplay: true }],
      ['?autoplay=0', { args: [], error: '', autoplay: false }],
      ['?autoplay', { args: ['--autoplay'], autoplay: true }],
      ['?room=a%5Fb+c', { args: ['--room', 'a_b c'] }],
      ['?&&room=menu&', { args: ['--room', 'menu'], error: '' }],
      ['?autoplay=maybe', { error: "'autoplay' is 1 or 0, not 'maybe'" }],
      ['?room=', { error: "'room' needs a value, as in room=menu" }],
      ['?frames=10', { error: "'frames' is an option of the headless runner, not of the page" }],
      ['?data-dir=/tmp', { error: "'data-dir' is an option of the headless runner, not of the page" }],
      ['?colour=red', { error: "unknown option 'colour' in the address" }],
      ['?slow-draw=fast', { error: '--slow-draw needs milliseconds >= 0' }],
      ['?record=1', { args: ['--record'], error: '' }],
      ['?record=0', { args: [], error: '' }],
      ['?record=satu_nusa', { args: ['--record', 'satu_nusa'], error: '' }],
      ['?record=--headless', { args: [], error: "the value of 'record' cannot start with '-' ('--headless')" }],
      ['?record=--help', { args: [], error: "the value of 'record' cannot start with '-' ('--help')" }],
      ['?record=--script', { args: [], error: "the value of 'record' cannot start with '-' ('--script')" }],
    ];
    for (const [query, want] of cases) {
      const got = await game.page.evaluate((q) => window.lajurTest.parseQuery(q), query);
      for (const [key, value] of Object.entries(want)) assert.deepEqual(got[key], value, `${query}: ${key}`);
    }
    await finish(game);
  });

  it('starts in the room it names', async () => {
    const game = await openGame(browser, '?room=room_setting');
    const s = await game.waitFor((st) => st.room !== '', 'a room');
    assert.equal(s.room, 'room_setting');
    assert.equal(s.page.rooms_first_shown_ms.running_variabel, undefined, 'the start-up room was skipped');
    await finish(game);
  });

  it('opens the recording room for record=', async () => {
    const game = await openGame(browser, '?record=1');
    const s = await game.waitFor((st) => st.room !== '', 'a room');
    assert.equal(s.room, 'room_rekam');
    await finish(game);
  });

  it('says on the page why it cannot start', async () => {
    const cases = [
      ['?room=nowhere', "unknown room 'nowhere'"],
      ['?dump=all', 'headless runner'],
      ['?record=1&room=menu', 'leave out room='],
      ['?record=no_such_music', 'no_such_music'],
    ];
    for (const [query, text] of cases) {
      const game = await openGame(browser, query);
      await game.page.waitForSelector('#problem', { state: 'visible' });
      assert.match(await game.page.textContent('#problem-text'), new RegExp(text));
      await finish(game);
    }
  });

  it('says so on the page when the browser has no WebGL 2', async () => {
    const phone = await browser.newPhone();
    await phone.addInitScript(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return type === 'webgl2' ? null : getContext.call(this, type, ...rest);
      };
    });
    const game = await openGame(browser, '', phone);
    await game.page.waitForSelector('#problem', { state: 'visible' });
    assert.match(await game.page.textContent('#problem-text'), /WebGL 2/);
    await finish(game);
  });

  it('lets the bot play, with a chart the data folder held before the page started; leaving the page keeps the result', async () => {
    const phone = await browser.newPhone();
    const first = await openGame(browser, '', phone);
    await first.waitForRoom('menu');
    await first.page.evaluate((chart) => window.lajurTest.putFile('charts/indonesia_pusaka.ini', chart), kChart);
    await waitForSaved(first);
    await first.page.close();
    const game = await openGame(browser, '?room=room_indonesia_pusaka&autoplay=1', phone);
    // The store's chart has no note before frame 464: hits by 450 come from ours, read back before frame 0.
    const s = await game.waitFor((st) => st.globals[kHit] >= 3 || st.room_frame > 450, 'the bot to play the chord');
    assert.equal(s.globals[kHit], 3, `hits by room frame ${s.room_frame}`);
    assert.equal(s.globals[kMiss], 0);
    // Leaving the page on the result ends the room as closing a window does: the high score is kept.
    const result = await game.waitForRoom('berakhir_indonesia_pusaka');
    assert.equal(result.globals['global.scorepusaka'], 280);
    // The score line, which stores the score when its room ends, shows ten frames in.
    await game.waitFor(async () => (await game.find('ket_pusaka')).instances.length > 0, 'the score line');
    await game.page.reload();
    await game.waitForRoom('room_indonesia_pusaka');
    assert.match(await game.page.evaluate(() => window.lajurTest.readFile('pusaka.ini')) || '', /280/);
    await finish(game);
  });
});

describe('the keyboard', () => {
  it('gives the game its keys: letters as typed or by place, digits, other characters, Space, arrows, Page Down, Ctrl, Shift, function keys, Escape as the back key', async () => {
    const game = await openGame(browser);
    await game.waitForRoom('menu');
    const cases = [
      [{ key: 'a', code: 'KeyA' }, 'A'], [{ key: 'G', code: 'KeyG' }, 'G'],
      // Another layout: the letter typed is no Latin one, the key's place decides.
      [{ key: '\u0439', code: 'KeyQ' }, 'Q'], [{ key: 'z', code: 'KeyY' }, 'Z'],
      [{ key: '7', code: 'Digit7' }, '7'], [{ key: ' ', code: 'Space' }, 'SPACE'],
      [{ key: 'ArrowUp', code: 'ArrowUp' }, 'UP'], [{ key: 'ArrowDown', code: 'ArrowDown' }, 'DOWN'],
      [{ key: 'Control', code: 'ControlLeft' }, 'CTRL'],
      [{ key: 'ArrowLeft', code: 'ArrowLeft' }, 'LEFT'], [{ key: 'PageDown', code: 'PageDown' }, 'PAGEDOWN'],
      [{ key: ',', code: 'Comma' }, ','], [{ key: 'F2', code: 'F2' }, 'F2'], [{ key: 'Shift', code: 'ShiftLeft' }, 'SHIFT'],
    ];
    for (const [event, key] of cases) {
      await game.cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...event });
      const s = await game.waitFor((st) => st.keys_down.includes(key), `${JSON.stringify(event)} as ${key}`);
      assert.equal(s.input_timing.key_seen_in, s.input_timing.key_arrived_before, 'a key counts in the next logic frame');
      await game.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
      await game.waitFor((st) => !st.keys_down.includes(key), `${key} let go`);
    }
    // On the menu the back key ends the game.
    await game.cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Escape', code: 'Escape' });
    await game.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Escape', code: 'Escape' });
    await game.waitFor((st) => st.quit && st.page.closed, 'the game to end');
    await finish(game);
  });
});

describe('a song, by touch', () => {
  it('opens the list, scrolls it by dragging, and plays a song: taps, holds, chords, pauses, results, saves', async (t) => {
    const game = await openGame(browser);
    await game.waitForRoom('menu');
    // Our chart, the music drop on a miss and the missed-press buzz; the menu reads the settings.
    await game.page.evaluate((chart) => {
      window.lajurTest.putFile('charts/indonesia_pusaka.ini', chart);
      window.lajurTest.putFile('setting.ini', '[save1]\nglobal.suara=true\n');
      window.lajurTest.putFile('vibrate.ini', '[save1]\nglobal.vibrate=true\n');
    }, kChart);
    await waitForSaved(game);
    await game.page.reload();
    const step = stepsOf(t);

    await step('a tap on the song list button opens the list', async () => {
      const s = await toSongList(game);
      assert.equal(s.audio.context, 'running', 'the first touch started the audio');
    });

    await step('the first finger drags the list, held at its ends', async () => {
      await game.fingerDown(1, 200, 700);
      // The drag starts in the frame the finger goes down; it moves from the next.
      await game.waitFor((st) => st.fingers.length === 1, 'the finger');
      await game.fingerMove(1, 200, 550);
      let s = await game.waitFor((st) => st.view.y > 0, 'the list to scroll');
      assert.ok(Math.abs(s.view.y - 150) < 0.5, `one touch unit is one room unit: ${s.view.y} for 150`);
      await game.fingerMove(1, 200, 250);
      s = await game.waitFor((st) => st.view.y >= 240, 'the list to reach its end');
      assert.equal(s.view.y, 240, 'the room is 1200 high, the view 960');
      await game.fingerMove(1, 200, 900);
      s = await game.waitFor((st) => st.view.y === 0, 'the list to come back to its top');
      await game.fingerUp(1);
      assert.equal(s.room, 'list_lagu', 'a drag released off the buttons starts nothing');
    });

    await step('a tap on a song starts it, after the tips the first time', async () => {
      await game.tapOn('tombol_indonesia_pusaka');
      await game.waitForRoom('room_indonesia_pusaka');
      assert.equal(game.dialogs.length, 1);
      assert.match(game.dialogs[0].message, /TIPS/);
    });

    await step('after the intro, a finger held on a lane takes its note, in the next logic frame', async () => {
      const s0 = await game.waitFor((s) => s.room_frame >= 340, 'the rig to run', 15000);
      assert.equal(s0.audio.voices.indonesia_pusaka.state, 'playing');
      await game.fingerDown(1, kGreen.x, kGreen.y);
      const s1 = await game.waitFor((s) => s.keys_down.includes('lane:hijau'), 'the green lane key');
      assert.ok(s1.input_timing.touch_arrived_before >= 0);
      assert.equal(s1.input_timing.touch_seen_in, s1.input_timing.touch_arrived_before,
        'the finger counts in the first logic frame after it arrived');
      const s2 = await game.waitFor((s) => s.globals[kHit] >= 1, 'the green note to be taken');
      assert.equal(s2.globals[kMiss], 0);
      assert.equal(s2.globals['global.scorepusaka'], 70);
      await game.fingerUp(1);
      // A lane pressed and let go with no note under its fret: the buzz of a missed press.
      assert.equal(s2.page.vibrations, 0);
      await game.tap(kOrange.x, kOrange.y, 100);
      await game.waitFor((s) => s.page.vibrations === 1, 'the missed-press buzz');
    });

    await step('two fingers hold two frets and take a chord', async () => {
      await game.waitFor((s) => s.room_frame >= 410, 'the chord to come near');
      await game.fingerDown(2, kYellow.x, kYellow.y);
      await game.fingerDown(3, kBlue.x, kBlue.y);
      const s1 = await game.waitFor((s) => s.keys_down.includes('lane:kuning') && s.keys_down.includes('lane:biru'),
        'both frets held');
      assert.equal(s1.fingers.length, 2);
      await game.waitFor((s) => s.room_frame >= 428, 'the chord near the frets');
      const shot = await game.page.screenshot();
      const look = await game.page.evaluate(describeScreenshot, shot.toString('base64'));
      // The bars above and below the game area are black, and so is much of the night-time highway:
      // about half the screen. A screen left undrawn is all black.
      assert.ok(look.colours > 200 && look.black < 0.6, `the play screen is drawn (${JSON.stringify(look)})`);
      const out = process.env.LAJUR_WEB_UPDATE_DOCS ? join(repoRoot, 'docs/web_play.png') : join(siteDir, '../web_play.png');
      mkdirSync(dirname(out), { recursive: true });
      writeFileSync(out, shot);
      const s2 = await game.waitFor((s) => s.globals[kHit] >= 3, 'the chord to be taken');
      assert.equal(s2.globals[kMiss], 0);
      await game.fingerUp(3);
      await game.fingerUp(2);
    });

    await step('the back key pauses: the rig stands, the music keeps its place', async () => {
      await game.page.keyboard.press('Escape');
      const s1 = await game.waitFor((s) => s.globals[kPaused] === 1, 'the pause');
      const camera1 = (await game.find('obj_player')).instances[0].x;
      assert.equal(s1.audio.voices.indonesia_pusaka.state, 'paused');
      const at = s1.audio.voices.indonesia_pusaka.position;
      await game.page.waitForTimeout(300);
      // The back button while paused does nothing.
      await game.page.evaluate(() => window.history.back());
      await game.page.waitForTimeout(200);
      const s2 = await game.state();
      assert.equal((await game.find('obj_player')).instances[0].x, camera1, 'the rig stands');
      assert.equal(s2.audio.voices.indonesia_pusaka.position, at, 'the music stands');
      assert.equal((await game.find('tombol_pause')).instances.length, 1, 'one pause controller');
      await game.tap(kResumeKey.x, kResumeKey.y);
      const s3 = await game.waitFor((s) => s.globals[kPaused] === 0, 'the resume');
      const again = s3.audio.voices.indonesia_pusaka;
      assert.equal(again.state, 'playing');
      assert.ok(again.position >= at && again.position < at + 0.5, `the music goes on from ${at}, not ${again.position}`);
    });

    await step("the browser's back button pauses too", async () => {
      await game.page.evaluate(() => window.history.back());
      await game.waitFor((s) => s.globals[kPaused] === 1, 'the pause');
      await game.tap(kResumeKey.x, kResumeKey.y);
      await game.waitFor((s) => s.globals[kPaused] === 0, 'the resume');
    });

    await step('a hidden page is a suspension: paused when it comes back', async () => {
      await game.page.evaluate(setPageHidden, true);
      const s1 = await game.waitFor((s) => s.audio.held, 'the audio to stand');
      assert.equal(s1.audio.context, 'suspended');
      await game.page.evaluate(setPageHidden, false);
      const s2 = await game.waitFor((s) => s.globals[kPaused] === 1 && !s.audio.held, 'the pause after coming back');
      assert.equal(s2.audio.voices.indonesia_pusaka.state, 'paused');
      await game.tap(kResumeKey.x, kResumeKey.y);
      await game.waitFor((s) => s.globals[kPaused] === 0, 'the resume');
    });

    await step('a note left alone is a miss; the end marker leads to the result', async () => {
      const missed = await game.waitFor((s) => s.globals[kMiss] >= 1, 'the red note to pass', 15000);
      assert.equal(missed.audio.voices.indonesia_pusaka.gain, 0.1, 'the music drops at once on a miss');
      const s = await game.waitForRoom('berakhir_indonesia_pusaka', 15000);
      assert.equal(s.globals[kMiss], 1);
      assert.equal(s.globals['global.scorepusaka'], 210);
    });

    await step('leaving the result stores the high score, which survives a reload', async () => {
      const before = (await game.state()).storage.syncs;
      await game.waitFor(async () => (await game.find('back_berakhir')).instances.length > 0, 'the exit button');
      await game.tapOn('back_berakhir');
      await game.waitForRoom('list_lagu');
      await game.waitFor((s) => s.storage.syncs > before && !s.storage.pending, 'the high score to be kept');
      assert.match(await game.page.evaluate(() => window.lajurTest.readFile('pusaka.ini')), /210/);
      await game.page.reload();
      const s = await toSongList(game);
      assert.equal(s.globals['global.tinggipusaka'], 210);
      await game.tapOn('tombol_indonesia_pusaka');
      await game.waitForRoom('room_indonesia_pusaka');
      assert.equal(game.dialogs.length, 1, 'no tips once the song has a high score');
    });

    await finish(game);
  });
});

// Runs in the page: the page as the browser shows it when the player switches away and back.
function setPageHidden(hidden) {
  Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
  Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}
