// Controllers and keys in the phone's browser: a stubbed Gamepad API
// moves the focus through the menus and the pause overlay, its buttons play
// lanes and pull out cleanly; the keyboard and the wheel drive the song list.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { kPhone, openGame, startBrowser, finish } from './browser.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.stop(); });

// One pad of the standard layout, plugged in or out and pressed by the test.
function stubGamepads() {
  const pad = {
    index: 0, id: 'Lajur test pad', connected: true, mapping: 'standard', timestamp: 0,
    axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  window.lajurPads = [];
  navigator.getGamepads = () => window.lajurPads;
  window.lajurPad = {
    plug: (on) => { window.lajurPads = on ? [pad] : []; },
    set: (button, down) => { pad.buttons[button] = { pressed: down, touched: down, value: down ? 1 : 0 }; },
  };
}

async function padButton(game, button, down) {
  await game.page.evaluate(([b, d]) => window.lajurPad.set(b, d), [button, down]);
}

// A press long enough for a refresh to read it, and its release.
async function tapPad(game, button) {
  await padButton(game, button, true);
  const polls = (await game.state()).pads.polls;
  await game.waitFor((s) => s.pads.polls > polls + 2, 'the pad to be read');
  await padButton(game, button, false);
  await game.waitFor((s) => !s.pads.held.includes(button), 'the button let go');
}

const kA = 0, kB = 1, kBack = 8, kDown = 13;

describe('a controller', () => {
  it('moves through the menus, plays its lanes, pauses and resumes, and lets go when pulled out', async () => {
    const phone = await browser.newPhone();
    await phone.addInitScript(stubGamepads);
    const game = await openGame(browser, '', phone);
    await game.waitForRoom('menu');
    await game.page.evaluate(() => window.lajurPad.plug(true));
    await game.waitFor((s) => s.pads.pads === 1, 'the pad to be seen');
    // Down moves the focus to the settings and shows its ring; A acts on it.
    await tapPad(game, kDown);
    let s = await game.waitFor((st) => st.focus.index === 1, 'the focus on the second button');
    assert.equal(s.focus.shown, true);
    await tapPad(game, kA);
    await game.waitForRoom('room_setting');
    // The pad's Back button is the back key.
    await tapPad(game, kBack);
    await game.waitForRoom('menu');
    await tapPad(game, kA);
    await game.waitForRoom('list_lagu', 5000);
    await tapPad(game, kA);
    await game.waitForRoom('room_indonesia_pusaka');
    await game.waitFor((st) => st.room_frame >= 330, 'the rig to run', 15000);
    // B is the red fret's button.
    await padButton(game, kB, true);
    s = await game.waitFor((st) => st.keys_down.includes('lane:merah'), 'the red lane');
    assert.ok(s.keys_down.includes('PAD1'));
    await padButton(game, kB, false);
    await game.waitFor((st) => !st.keys_down.includes('lane:merah'), 'the red lane let go');
    // Back pauses; the focus stands on resume, and A resumes.
    await tapPad(game, kBack);
    await game.waitFor((st) => st.globals['global.jalan'] === 1, 'the pause');
    await tapPad(game, kA);
    await game.waitFor((st) => st.globals['global.jalan'] === 0, 'the song to run on');
    // Pulled out with a fret held: the lane is let go.
    await padButton(game, kB, true);
    await game.waitFor((st) => st.keys_down.includes('lane:merah'), 'the red lane again');
    await game.page.evaluate(() => window.lajurPad.plug(false));
    s = await game.waitFor((st) => st.pads.pads === 0, 'the pad gone');
    s = await game.waitFor((st) => !st.keys_down.includes('lane:merah'), 'the lane let go with the pad');
    assert.deepEqual(s.pads.held, []);
    await finish(game);
  });
});

describe('keys and the wheel in the menus', () => {
  it('scroll the song list by the wheel and by Page Down, and start a song with Enter', async () => {
    const game = await openGame(browser, '?room=list_lagu');
    await game.waitForRoom('list_lagu');
    const middle = game.toPage(320, 500);
    await game.page.mouse.move(middle.x, middle.y);
    // A notch is 100 CSS pixels, and Playwright's wheel counts device pixels.
    const notch = 100 * kPhone.deviceScaleFactor;
    await game.page.mouse.wheel(0, 8 * notch);  // eight notches down: the last row
    let s = await game.waitFor((st) => st.focus.index === 8, 'the focus on the last row');
    assert.equal(s.view.y, 240, 'the list scrolled to its bottom');
    await game.page.mouse.wheel(0, -8 * notch);
    s = await game.waitFor((st) => st.focus.index === 0 && st.view.y === 0, 'back at the top');
    await game.page.keyboard.press('PageDown');
    s = await game.waitFor((st) => st.focus.index > 1, 'a page further');
    assert.ok(s.view.y > 0, 'Page Down scrolls the list');
    await game.page.keyboard.press('Home');  // no key of the list's: nothing happens
    await game.page.keyboard.press('PageUp');
    await game.waitFor((st) => st.focus.index === 0 && st.view.y === 0, 'Page Up back at the top');
    await game.page.keyboard.press('ArrowDown');
    await game.page.keyboard.press('Enter');
    await game.waitForRoom('room_seperti_bintang');
    await finish(game);
  });
});
