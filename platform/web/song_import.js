// Songs a player brings into the page: a folder picked with the directory
// picker, or a .zip of one or many song folders, unpacked with fflate. Every
// entry's name must stay inside the folder it came in (no "..", no absolute
// path); sizes are bounded while the zip inflates, so a small zip that
// expands without end is stopped, not followed. What is kept goes to an
// IndexedDB database of its own as blobs, one import in one transaction: a
// full quota or any failure leaves nothing of it behind, so nothing
// half-imported is ever listed. Files are read back one at a time when needed.
//
// A plain script: in the page it defines LajurImport; in node (the tests)
// it is that object's module.
(function (root) {
  'use strict';

  const MB = 1024 * 1024;
  const kLimits = Object.freeze({
    totalBytes: 2048 * MB, // all the files of one import, unpacked
    fileBytes: 500 * MB, // one file
    files: 20000,
  });
  const kDatabase = 'lajur-lagu-impor';
  const kImports = 'imports';
  const kFiles = 'files';

  class ImportError extends Error {}

  const kText = {
    climbs: 'namanya keluar dari folder lagu',
    absolute: 'namanya jalur mutlak',
    empty: 'namanya kosong',
    fileTooLarge: (limit) => `berkas lebih dari ${Math.round(limit / MB)} MB`,
    totalTooLarge: (limit) => `isinya lebih dari ${Math.round(limit / MB)} MB; tidak diimpor`,
    tooManyFiles: (limit) => `lebih dari ${limit} berkas; tidak diimpor`,
    notZip: 'bukan berkas .zip yang bisa dibuka',
    quota: 'Penyimpanan browser penuh: lagu tidak diimpor.',
    nothing: 'tidak ada berkas yang bisa diimpor',
  };

  // The entry's path inside its folder ("Song/notes.mid"), or why it is refused.
  function entryPath(name) {
    const raw = String(name).replace(/\\/g, '/');
    if (/^\//.test(raw) || /^[A-Za-z]:/.test(raw)) return { refused: kText.absolute };
    const parts = [];
    for (const part of raw.split('/')) {
      if (part === '' || part === '.') continue;
      if (part === '..') return { refused: kText.climbs };
      parts.push(part);
    }
    if (parts.length === 0) return { refused: kText.empty };
    return { path: parts.join('/') };
  }

  // Adds an entry's bytes to the running totals; throws once past a bound.
  function counter(limits) {
    let total = 0;
    let files = 0;
    return {
      file() {
        if (++files > limits.files) throw new ImportError(kText.tooManyFiles(limits.files));
      },
      bytes(n) {
        total += n;
        if (total > limits.totalBytes) throw new ImportError(kText.totalTooLarge(limits.totalBytes));
      },
    };
  }

  // The zip's files as {path, data}, those refused as {name, reason}. The
  // zip is inflated as a stream and counted as it grows: a file past its
  // bound is dropped and said, a whole past its bound throws ImportError.
  function unpackZip(bytes, fflate, limits = kLimits) {
    if (!hasZipEnd(bytes)) throw new ImportError(kText.notZip);
    const files = [];
    const refused = [];
    const count = counter(limits);
    let failure = null;
    const unzip = new fflate.Unzip((entry) => {
      if (failure) return;
      if (entry.name.endsWith('/')) return; // a folder of its own: nothing to keep
      const where = entryPath(entry.name);
      if (where.refused) {
        refused.push({ name: entry.name, reason: where.refused });
        return;
      }
      try {
        count.file();
      } catch (e) {
        failure = e;
        return;
      }
      const chunks = [];
      let size = 0;
      let dropped = false;
      entry.ondata = (error, chunk, final) => {
        if (failure || dropped) return;
        if (error) {
          failure = new ImportError(`${entry.name}: ${kText.notZip}`);
          return;
        }
        size += chunk.length;
        try {
          count.bytes(chunk.length);
        } catch (e) {
          failure = e;
          entry.terminate();
          return;
        }
        if (size > limits.fileBytes) {
          dropped = true;
          entry.terminate();
          refused.push({ name: entry.name, reason: kText.fileTooLarge(limits.fileBytes) });
          return;
        }
        chunks.push(chunk);
        if (final) files.push({ path: where.path, data: joined(chunks, size) });
      };
      entry.start();
    });
    unzip.register(fflate.UnzipInflate);
    try {
      // In slices, so that a bound reached stops the inflating between them.
      const kSlice = 1 * MB;
      for (let at = 0; at < bytes.length && !failure; at += kSlice)
        unzip.push(bytes.subarray(at, Math.min(bytes.length, at + kSlice)), at + kSlice >= bytes.length);
      if (bytes.length === 0) unzip.push(bytes, true);
    } catch (e) {
      if (!failure) failure = e instanceof ImportError ? e : new ImportError(kText.notZip);
    }
    if (failure) throw failure;
    return { files, refused };
  }

  // A zip ends in its directory's end record ("PK\x05\x06"), at most a
  // comment's 64 kilobytes before the end.
  function hasZipEnd(bytes) {
    const from = Math.max(0, bytes.length - 22 - 65535);
    for (let at = bytes.length - 22; at >= from; --at)
      if (bytes[at] === 0x50 && bytes[at + 1] === 0x4b && bytes[at + 2] === 5 && bytes[at + 3] === 6) return true;
    return false;
  }

  function joined(chunks, size) {
    if (chunks.length === 1) return chunks[0];
    const out = new Uint8Array(size);
    let at = 0;
    for (const c of chunks) {
      out.set(c, at);
      at += c.length;
    }
    return out;
  }

  // Files from the directory picker (each with its webkitRelativePath): the
  // same checks, without reading them; a blob is kept as it is.
  function pickedFiles(list, limits = kLimits) {
    const files = [];
    const refused = [];
    const count = counter(limits);
    for (const file of Array.from(list)) {
      const name = file.webkitRelativePath || file.name;
      const where = entryPath(name);
      if (where.refused) {
        refused.push({ name, reason: where.refused });
        continue;
      }
      if (file.size > limits.fileBytes) {
        refused.push({ name, reason: kText.fileTooLarge(limits.fileBytes) });
        continue;
      }
      count.file();
      count.bytes(file.size);
      files.push({ path: where.path, data: file });
    }
    return { files, refused };
  }

  // [SECTION] The store

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }

  function openStore(idb = root.indexedDB) {
    const open = idb.open(kDatabase, 1);
    open.onupgradeneeded = () => {
      const db = open.result;
      db.createObjectStore(kImports, { keyPath: 'id' });
      db.createObjectStore(kFiles);
    };
    return request(open);
  }

  function isQuota(error) {
    return !!error && (error.name === 'QuotaExceededError' || /quota/i.test(String(error.message)));
  }

  // Keeps one import: every file, then its list, in one transaction. Its id,
  // or an ImportError saying why nothing was kept.
  function saveImport(db, name, files, BlobType = root.Blob) {
    if (files.length === 0) return Promise.reject(new ImportError(kText.nothing));
    const id = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
    return new Promise((resolve, reject) => {
      let tx;
      try {
        tx = db.transaction([kImports, kFiles], 'readwrite');
        const store = tx.objectStore(kFiles);
        const listed = [];
        for (const f of files) {
          const blob = f.data instanceof BlobType ? f.data : new BlobType([f.data]);
          store.put(blob, `${id}/${f.path}`);
          listed.push({ path: f.path, size: blob.size });
        }
        tx.objectStore(kImports).put({ id, name, files: listed, when: Date.now() });
      } catch (e) {
        if (tx) tx.abort();
        reject(isQuota(e) ? new ImportError(kText.quota) : e);
        return;
      }
      tx.oncomplete = () => resolve(id);
      tx.onabort = tx.onerror = () => reject(isQuota(tx.error) ? new ImportError(kText.quota) : tx.error);
    });
  }

  function listImports(db) {
    return request(db.transaction(kImports).objectStore(kImports).getAll());
  }

  function readFile(db, id, path) {
    return request(db.transaction(kFiles).objectStore(kFiles).get(`${id}/${path}`));
  }

  function removeImport(db, id) {
    const tx = db.transaction([kImports, kFiles], 'readwrite');
    tx.objectStore(kImports).delete(id);
    tx.objectStore(kFiles).delete(IDBKeyRange.bound(`${id}/`, `${id}/\uffff`));
    return new Promise((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
    });
  }

  const api = {
    kLimits,
    kText,
    ImportError,
    entryPath,
    unpackZip,
    pickedFiles,
    openStore,
    saveImport,
    listImports,
    readFile,
    removeImport,
  };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.LajurImport = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
