// The page's song import (platform/web/song_import.js): zips unpacked with
// fflate under their bounds, names that climb out or are absolute refused,
// a zip that inflates past its bound stopped and refused with a message; and
// in Chromium, the IndexedDB store of its own: one import kept whole or not
// at all (a full quota leaves nothing listed), read back after a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { copyFileSync, mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { repoRoot, chromiumPath } from './browser.mjs';
import { serve } from './static_server.mjs';

const require = createRequire(import.meta.url);
const fflate = require('fflate');
const songImport = require(join(repoRoot, 'platform/web/song_import.js'));
const MB = 1024 * 1024;

const bytes = (text) => new TextEncoder().encode(text);

test('a zip of two song folders unpacks with every path inside its folder', () => {
  const zip = fflate.zipSync({
    'Band - Lagu/song.ini': bytes('[song]\nname = Lagu\n'),
    'Band - Lagu/notes.mid': new Uint8Array([77, 84, 104, 100]),
    'Lain/sub/./song.ogg': new Uint8Array(1000).fill(7),
    'Lain/': new Uint8Array(0),
  });
  const { files, refused } = songImport.unpackZip(zip, fflate);
  assert.deepEqual(files.map((f) => f.path).sort(), ['Band - Lagu/notes.mid', 'Band - Lagu/song.ini', 'Lain/sub/song.ogg']);
  assert.equal(files.find((f) => f.path === 'Lain/sub/song.ogg').data.length, 1000);
  assert.deepEqual(refused, []);
});

test('names that climb out of the folder or are absolute are refused, the rest kept', () => {
  const zip = fflate.zipSync({
    'Lagu/song.ini': bytes('[song]\n'),
    '../luar.ini': bytes('x'),
    'Lagu/../../luar2.ini': bytes('x'),
    '/etc/passwd': bytes('x'),
    'C:/Windows/x.ini': bytes('x'),
    'Lagu\\..\\..\\luar3.ini': bytes('x'),
  });
  const { files, refused } = songImport.unpackZip(zip, fflate);
  assert.deepEqual(files.map((f) => f.path), ['Lagu/song.ini']);
  const why = Object.fromEntries(refused.map((r) => [r.name, r.reason]));
  assert.equal(why['../luar.ini'], songImport.kText.climbs);
  assert.equal(why['Lagu/../../luar2.ini'], songImport.kText.climbs);
  assert.equal(why['Lagu\\..\\..\\luar3.ini'], songImport.kText.climbs);
  assert.equal(why['/etc/passwd'], songImport.kText.absolute);
  assert.equal(why['C:/Windows/x.ini'], songImport.kText.absolute);
});

test('a file that inflates past its bound is refused and the inflating stops there', () => {
  // 64 MB of zeros pack into a few kilobytes; the bound is 4 MB.
  const limits = { totalBytes: 100 * MB, fileBytes: 4 * MB, files: 100 };
  const zip = fflate.zipSync({ 'Lagu/song.ogg': new Uint8Array(64 * MB), 'Lagu/song.ini': bytes('[song]\n') });
  assert.ok(zip.length < 200 * 1024, `the bomb is ${zip.length} bytes`);
  const { files, refused } = songImport.unpackZip(zip, fflate, limits);
  assert.deepEqual(files.map((f) => f.path), ['Lagu/song.ini']);
  assert.deepEqual(refused, [{ name: 'Lagu/song.ogg', reason: songImport.kText.fileTooLarge(limits.fileBytes) }]);
});

test('a zip whose files together inflate past the bound is refused whole with a message', () => {
  const limits = { totalBytes: 10 * MB, fileBytes: 4 * MB, files: 100 };
  const parts = {};
  for (let i = 0; i < 5; ++i) parts[`Lagu${i}/song.ogg`] = new Uint8Array(3 * MB);
  const zip = fflate.zipSync(parts);
  assert.throws(() => songImport.unpackZip(zip, fflate, limits), (e) => {
    assert.ok(e instanceof songImport.ImportError);
    assert.equal(e.message, songImport.kText.totalTooLarge(limits.totalBytes));
    return true;
  });
});

test('what is not a zip is refused with a message', () => {
  assert.throws(() => songImport.unpackZip(bytes('PK\x03\x04 not a zip at all, only its first bytes'), fflate),
                songImport.ImportError);
});

// [SECTION] The store, in Chromium

let browser, site, dir;
before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'lajur-import-'));
  copyFileSync(join(repoRoot, 'platform/web/song_import.js'), join(dir, 'song_import.js'));
  writeFileSync(join(dir, 'index.html'), '<!doctype html><script src="song_import.js"></script>');
  site = await serve(dir);
  browser = await chromium.launch({ executablePath: chromiumPath(), args: ['--no-first-run', '--disable-extensions'] });
});
after(async () => {
  await browser?.close();
  await site?.close();
  rmSync(dir, { recursive: true, force: true });
});

const kSong = [
  { path: 'Band - Lagu/song.ini', text: '[song]\nname = Lagu\nartist = Band\n' },
  { path: 'Band - Lagu/notes.mid', text: 'MThd...' },
  { path: 'Band - Lagu/song.ogg', text: 'OggS'.repeat(1000) },
];

test('an import is kept whole, listed, and read back after a reload', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(site.url + 'index.html');
  const id = await page.evaluate(async (song) => {
    const db = await LajurImport.openStore();
    const files = song.map((f) => ({ path: f.path, data: new TextEncoder().encode(f.text) }));
    return LajurImport.saveImport(db, 'Band - Lagu.zip', files);
  }, kSong);
  await page.reload();
  const back = await page.evaluate(async (id) => {
    const db = await LajurImport.openStore();
    const list = await LajurImport.listImports(db);
    const blob = await LajurImport.readFile(db, id, 'Band - Lagu/song.ini');
    return { list, text: await blob.text() };
  }, id);
  assert.equal(back.list.length, 1);
  assert.equal(back.list[0].name, 'Band - Lagu.zip');
  assert.deepEqual(back.list[0].files.map((f) => f.path), kSong.map((f) => f.path));
  assert.equal(back.list[0].files[2].size, 4000);
  assert.equal(back.text, kSong[0].text);
  await context.close();
});

test('a full quota is reported and leaves nothing of the import listed or stored', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(site.url + 'index.html');
  const outcome = await page.evaluate(async (song) => {
    const db = await LajurImport.openStore();
    // The third file finds the storage full, as a phone's may be.
    const put = IDBObjectStore.prototype.put;
    let puts = 0;
    IDBObjectStore.prototype.put = function (...args) {
      if (++puts === 3) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      return put.apply(this, args);
    };
    let message = null;
    try {
      await LajurImport.saveImport(db, 'penuh.zip', song.map((f) => ({ path: f.path, data: new TextEncoder().encode(f.text) })));
    } catch (e) {
      message = e.message;
    }
    IDBObjectStore.prototype.put = put;
    const list = await LajurImport.listImports(db);
    const stored = await new Promise((resolve) => {
      const r = db.transaction('files').objectStore('files').count();
      r.onsuccess = () => resolve(r.result);
    });
    return { message, listed: list.length, stored };
  }, kSong);
  assert.equal(outcome.message, songImport.kText.quota);
  assert.equal(outcome.listed, 0);
  assert.equal(outcome.stored, 0);
  await context.close();
});
