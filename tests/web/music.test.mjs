// Songs' music in the browser: streamed a piece at a time, its stems
// sample-aligned, paused and resumed as one, each with its own gain, its
// position taken from the audio output's timestamp. Headless Chromium is
// muted, so the music is listened to inside the page: a tap on the stems'
// gain nodes records what they put out.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { openGame, startBrowser, finish } from './browser.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.stop(); });

// In the page: a music of two stems, both our Indonesia Pusaka, recorded
// together by one tap: the guitar on its left input, the bass on its right,
// so that each block holds both at the same moments.
function twoStemsRecorded() {
  const a = Lajur.audio;
  a.define('two_stems', ['guitar', 'bass'].map((role) => ({ role, source: 'music/indonesia_pusaka.ogg', fromUrl: true })));
  a.prefetch('two_stems', '', false);
  window.recorded = [];
  return new Promise((resolve) => {
    const wait = () => {
      if (a.availability('two_stems') !== 0) return setTimeout(wait, 20);
      const ctx = a.context(), silent = ctx.createGain(), both = ctx.createChannelMerger(2);
      const tap = ctx.createScriptProcessor(1024, 2, 1);
      silent.gain.value = 0;
      tap.onaudioprocess = (e) => {
        window.recorded.push({ at: e.playbackTime, guitar: Array.from(e.inputBuffer.getChannelData(0)),
                               bass: Array.from(e.inputBuffer.getChannelData(1)) });
      };
      for (const part of a.musics.get('two_stems').parts) part.gainNode.connect(both, 0, part.role === 'guitar' ? 0 : 1);
      both.connect(tap);
      tap.connect(silent);
      silent.connect(ctx.destination);
      resolve(true);
    };
    wait();
  });
}

// In the page: the recording from `since` (context time) on; the lag (in
// frames) at which the bass best matches the guitar, and each one's loudness.
function compareStems(since) {
  const g = [], b = [];
  for (const block of window.recorded) {
    if (block.at < since) continue;
    g.push(...block.guitar);
    b.push(...block.bass);
  }
  const rms = (v) => Math.sqrt(v.reduce((s, x) => s + x * x, 0) / Math.max(1, v.length));
  let best = 0, bestScore = -Infinity;
  for (let lag = -256; lag <= 256; lag++) {
    let score = 0;
    for (let i = 256; i + 256 < g.length; i++) score += g[i] * b[i + lag];
    if (score > bestScore) bestScore = score, best = lag;
  }
  return { frames: g.length, lag: best, guitar: rms(g), bass: rms(b) };
}

const pageTime = (game) => game.page.evaluate(() => Lajur.audio.context().currentTime);

describe('songs\' music', () => {
  it('streams a song a few pieces ahead of what plays, never whole, and follows the heard output', async () => {
    const game = await openGame(browser, '?room=room_indonesia_pusaka&autoplay=1');
    await game.tap(320, 200);  // the first touch lets the audio start
    const s = await game.waitFor((st) => st.room_frame >= 420 && st.audio.voices.indonesia_pusaka?.state === 'playing',
                                 'the music under way', 30000);
    const music = s.audio.voices.indonesia_pusaka;
    assert.equal(music.streamed, true);
    assert.ok(Math.abs(music.length - 98.5) < 0.05, `the whole song is known to last ${music.length} s`);
    assert.ok(music.seconds_ahead > 0 && music.seconds_ahead <= 1.8, `${music.seconds_ahead} s decoded ahead`);
    assert.ok(music.pieces_scheduled <= 10, `${music.pieces_scheduled} pieces waiting to play`);
    assert.equal(s.audio.decoded_whole, 0, 'OGG Vorbis is never decoded whole');
    assert.ok(s.audio.heard_time <= s.audio.current_time, 'nothing is heard before it is rendered');
    const later = await game.waitFor((st) => st.audio.voices.indonesia_pusaka.position > music.position + 1, 'a second');
    assert.ok(later.audio.voices.indonesia_pusaka.seconds_ahead <= 1.8, 'it stays a few pieces ahead');
    assert.ok(later.sync.on_time.pictures > 0, 'the sync meter measures the pictures shown');
    await finish(game);
  });

  it('plays stems sample-aligned, pauses and resumes them as one, and gives each its gain at once', async () => {
    const game = await openGame(browser);
    await game.waitForRoom('menu');
    await game.tap(320, 120);
    await game.waitFor((st) => st.audio.context === 'running', 'the audio to start');
    await game.page.evaluate(twoStemsRecorded);
    await game.page.evaluate(() => Lajur.audio.play('two_stems', '', false, false));
    await game.page.waitForTimeout(1500);
    const started = await game.page.evaluate(compareStems, 0);
    assert.ok(started.frames > 20000 && started.guitar > 0.01, `both stems sound (${JSON.stringify(started)})`);
    assert.equal(started.lag, 0, 'they start together, to the frame');

    await game.page.evaluate(() => Lajur.audio.setStemGain('two_stems', 'guitar', 0.1));
    let since = await pageTime(game);
    await game.page.waitForTimeout(600);
    const lowered = await game.page.evaluate(compareStems, since + 0.1);
    assert.ok(Math.abs(lowered.guitar / lowered.bass - 0.1) < 0.01, `the guitar alone at a tenth: ${JSON.stringify(lowered)}`);

    await game.page.evaluate(() => Lajur.audio.pause('two_stems'));
    const pausedAt = await game.page.evaluate(() => Lajur.audio.position('two_stems'));
    since = await pageTime(game);
    await game.page.waitForTimeout(400);
    const quiet = await game.page.evaluate(compareStems, since + 0.1);
    assert.ok(quiet.guitar === 0 && quiet.bass === 0, `both stand silent: ${JSON.stringify(quiet)}`);
    assert.equal(await game.page.evaluate(() => Lajur.audio.position('two_stems')), pausedAt, 'the music stands');

    await game.page.evaluate(() => Lajur.audio.resume('two_stems'));
    since = await pageTime(game);
    await game.page.waitForTimeout(800);
    const resumed = await game.page.evaluate(compareStems, since + 0.1);
    assert.ok(resumed.bass > 0.01, 'it plays again');
    assert.equal(resumed.lag, 0, 'still together after resuming');
    const position = await game.page.evaluate(() => Lajur.audio.position('two_stems'));
    assert.ok(position > pausedAt && position < pausedAt + 1.2, `on from ${pausedAt}, at ${position}`);

    await game.page.evaluate(() => Lajur.audio.stop('two_stems'));
    assert.equal(await game.page.evaluate(() => Lajur.audio.position('two_stems')), -1);
    await finish(game);
  });
});
