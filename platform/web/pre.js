// The page's side of the web front end, run before the wasm starts: Web
// Audio for the sound service, the data folder in IndexedDB, the loading
// indicator, the closing screen, the back-button trick and the state hooks
// that the browser tests read. library_lajur.js is how the wasm calls in here.

var Lajur = (function () {
  'use strict';

  function byId(id) { return document.getElementById(id); }

  // ---- [SECTION] Web Audio: songs' music streamed (music.js), effects decoded whole, by the game's names.
  var audio = {
    ctx: null,
    held: false,
    voices: new Map(),  // effects
    musics: new Map(),  // name -> LajurMusic.Music
    decodedInWasm: 0,
    decodedWhole: 0,

    context: function () {
      if (!this.ctx) {
        var Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return null;
        this.ctx = new Context({ latencyHint: 'interactive' });
        // A hidden page's frames stop: the music's pieces are still scheduled in time.
        setInterval(function () { audio.musics.forEach(function (m) { m.pump(); }); }, 100);
      }
      return this.ctx;
    },

    // Browsers start audio only after a touch or a key.
    unlock: function () {
      var c = this.context();
      if (c && c.state === 'suspended' && !this.held) c.resume().catch(function () {});
    },

    hold: function (on) {
      this.held = on;
      var c = this.ctx;
      if (!c) return;
      if (on) c.suspend().catch(function () {});
      else c.resume().catch(function () {});
    },

    // A phone's system may stop the context itself while the page is away
    // (suspended, or "interrupted"); back on screen and not held, it plays on.
    comeBack: function () {
      var c = this.ctx;
      if (c && !this.held && !document.hidden && c.state !== 'running' && c.state !== 'closed')
        c.resume().catch(function () {});
    },

    // The context's time of what the player hears now: the output's own
    // timestamp, carried on to this moment; without one, the rendered time
    // less the latency the context reports.
    heardTime: function () {
      var c = this.ctx;
      if (!c) return 0;
      if (c.getOutputTimestamp && c.state === 'running') {
        var ts = c.getOutputTimestamp();
        if (ts.contextTime > 0 && ts.performanceTime > 0)
          return Math.min(c.currentTime, ts.contextTime + (performance.now() - ts.performanceTime) / 1000);
      }
      return c.currentTime - this.latency();
    },

    // Seconds from what the context renders to what the player hears.
    latency: function () {
      var c = this.ctx;
      return c ? (c.baseLatency || 0) + (c.outputLatency || 0) : 0;
    },

    voice: function (name) {
      var v = this.voices.get(name);
      if (!v) {
        v = { name: name, buffer: null, loading: null, state: 'stopped', loop: false, failed: false,
              offset: 0, startedAt: 0, source: null, gain: 1, gainNode: null, waiting: false };
        this.voices.set(name, v);
      }
      return v;
    },

    music: function (name) {
      var m = this.musics.get(name);
      if (!m) {
        m = new LajurMusic.Music(this, name);
        this.musics.set(name, m);
        // A gain set before it was known as a music stays.
        var v = this.voices.get(name);
        if (v) {
          m.gain = v.gain;
          this.voices.delete(name);
        }
      }
      return m;
    },

    // The sound `name` is a music of these stems ([{role, source, fromUrl}]).
    define: function (name, stems) { this.music(name).define(stems); },

    closeMusicsBut: function (keep) {
      this.musics.forEach(function (m) {
        if (m === keep) return;
        m.stop();
        m.closeParts();
      });
    },

    bytesOf: function (source, fromUrl) {
      if (!fromUrl) return Promise.resolve().then(function () { return FS.readFile(source).buffer; });
      return fetch(source).then(function (r) {
        if (!r.ok) throw new Error(source + ': ' + r.status);
        return r.arrayBuffer();
      });
    },

    decode: function (bytes) {
      var self = this, ctx = this.context();
      if (!ctx) return Promise.reject(new Error('no Web Audio'));
      return new Promise(function (resolve, reject) {
        ctx.decodeAudioData(bytes.slice(0), resolve, reject);
      }).catch(function () {
        self.decodedInWasm++;
        return self.decodeInWasm(bytes);
      });
    },

    // stb_vorbis in the wasm, for browsers that cannot decode OGG Vorbis.
    decodeInWasm: function (bytes) {
      var data = new Uint8Array(bytes), ctx = this.context();
      var input = _malloc(data.length), info = _malloc(12);
      HEAPU8.set(data, input);
      var out = Module._lajur_decode_vorbis(input, data.length, info, info + 4, info + 8);
      _free(input);
      var channels = HEAP32[info >> 2], rate = HEAP32[(info + 4) >> 2], frames = HEAP32[(info + 8) >> 2];
      _free(info);
      if (!out) throw new Error('not an OGG Vorbis file');
      var buffer = ctx.createBuffer(channels, frames, rate);
      for (var c = 0; c < channels; c++) {
        var first = (out >> 2) + c * frames;
        buffer.copyToChannel(HEAPF32.subarray(first, first + frames), c);
      }
      Module._lajur_free(out);
      return buffer;
    },

    load: function (v, source, fromUrl) {
      if (v.buffer || v.loading || v.failed) return;
      var self = this;
      v.loading = this.bytesOf(source, fromUrl).then(function (bytes) {
        return self.decode(bytes);
      }).then(function (buffer) {
        v.loading = null;
        v.buffer = buffer;
        if (v.waiting) self.start(v);
      }, function (error) {
        v.loading = null;
        v.waiting = false;
        v.failed = true;
        v.state = 'stopped';
        console.warn('lajur: the sound "' + v.name + '" cannot be read (' + error.message + '); it stays silent');
      });
    },

    halt: function (v) {
      v.waiting = false;
      if (!v.source) return;
      var s = v.source;
      v.source = null;
      try { s.stop(); } catch (e) { /* it had ended */ }
      s.disconnect();
    },

    start: function (v) {
      var ctx = this.context();
      v.waiting = false;
      if (!ctx) return;
      var duration = v.buffer.duration;
      if (!v.loop && v.offset >= duration) {
        v.state = 'stopped';
        return;
      }
      if (!v.gainNode) {
        v.gainNode = ctx.createGain();
        v.gainNode.connect(ctx.destination);
      }
      v.gainNode.gain.value = v.gain;
      var s = ctx.createBufferSource();
      s.buffer = v.buffer;
      s.loop = v.loop;
      s.connect(v.gainNode);
      var offset = v.loop ? v.offset % duration : v.offset;
      s.start(0, offset);
      v.source = s;
      v.startedAt = ctx.currentTime - offset;
      s.onended = function () {
        if (v.source !== s) return;
        v.source = null;
        v.state = 'stopped';
      };
    },

    play: function (name, source, fromUrl, loop) {
      if (this.musics.has(name)) return this.musics.get(name).play(loop);
      var v = this.voice(name);
      this.halt(v);
      v.loop = loop;
      v.offset = 0;
      v.state = 'playing';
      if (v.buffer) this.start(v);
      else {
        v.waiting = true;
        this.load(v, source, fromUrl);
      }
    },

    prefetch: function (name, source, fromUrl) {
      if (this.musics.has(name)) return this.musics.get(name).load();
      this.load(this.voice(name), source, fromUrl);
    },

    // 0: it would start at once; 1: still on its way; 2: it cannot be had.
    availability: function (name) {
      if (this.musics.has(name)) return this.musics.get(name).availability();
      var v = this.voices.get(name);
      if (!v) return 1;
      return v.failed ? 2 : v.buffer ? 0 : 1;
    },

    // Where the effect's playback stands in its buffer.
    played: function (v) {
      if (v.state === 'paused' || !v.source) return v.offset;
      var t = this.ctx.currentTime - v.startedAt, d = v.buffer.duration;
      return v.loop ? t % d : Math.min(t, d);
    },

    position: function (name) {
      if (this.musics.has(name)) return this.musics.get(name).position();
      var v = this.voices.get(name);
      if (!v || v.state === 'stopped') return -1;
      if (v.state === 'paused' || !v.source) return v.offset;
      var heard = this.heardTime() - v.startedAt;
      if (v.loop && v.buffer) return ((heard % v.buffer.duration) + v.buffer.duration) % v.buffer.duration;
      return Math.max(0, Math.min(heard, v.buffer.duration));
    },

    playing: function (name) {
      if (this.musics.has(name)) return this.musics.get(name).state !== 'stopped';
      var v = this.voices.get(name);
      return !!v && v.state !== 'stopped';
    },

    pause: function (name) {
      if (this.musics.has(name)) return this.musics.get(name).pause();
      var v = this.voices.get(name);
      if (!v || v.state !== 'playing') return;
      v.offset = this.played(v);
      this.halt(v);
      v.state = 'paused';
    },

    resume: function (name) {
      if (this.musics.has(name)) return this.musics.get(name).resume();
      var v = this.voices.get(name);
      if (!v || v.state !== 'paused') return;
      v.state = 'playing';
      if (v.buffer) this.start(v);
      else if (v.loading) v.waiting = true;
      else v.state = 'stopped';
    },

    stop: function (name) {
      if (this.musics.has(name)) return this.musics.get(name).stop();
      var v = this.voices.get(name);
      if (!v) return;
      this.halt(v);
      v.state = 'stopped';
      v.offset = 0;
    },

    setGain: function (name, gain) {
      if (this.musics.has(name)) return this.musics.get(name).setGain(gain);
      var v = this.voice(name);
      v.gain = gain;
      if (v.gainNode) v.gainNode.gain.value = gain;
    },

    setStemGain: function (name, role, gain) { this.music(name).setStemGain(role, gain); },

    report: function () {
      var voices = {}, self = this;
      this.voices.forEach(function (v, name) {
        voices[name] = { state: v.state, position: self.position(name), gain: v.gain, loaded: !!v.buffer,
                         loading: !!v.loading };
      });
      this.musics.forEach(function (m, name) { voices[name] = m.report(); });
      var c = this.ctx, ts = c && c.getOutputTimestamp ? c.getOutputTimestamp() : null;
      return { context: c ? c.state : 'none', held: this.held, latency: this.latency(),
               current_time: c ? c.currentTime : 0, heard_time: this.heardTime(),
               output_timestamp: ts ? { context_time: ts.contextTime, performance_time: ts.performanceTime } : null,
               decoded_in_wasm: this.decodedInWasm, decoded_whole: this.decodedWhole, voices: voices };
    }
  };

  // ---- [SECTION] Controllers: the Gamepad API, read once a refresh.
  // What the game is told: 0 to 23 a button by its number (the standard
  // layout's for a pad the browser knows, a plain device's own otherwise),
  // 24 to 27 up, down, left and right (the standard D-pad, or the first stick).
  var kUp = 24;
  var pads = {
    held: new Map(),   // a pad's index -> the inputs it holds
    counts: new Map(), // an input -> how many pads hold it
    polls: 0,

    read: function (pad) {
      var held = new Set(), standard = pad.mapping === 'standard';
      (pad.buttons || []).forEach(function (b, i) {
        var down = typeof b === 'object' ? (b.pressed || b.value > 0.5) : b > 0.5;
        if (!down) return;
        if (standard && i >= 12 && i <= 15) held.add(kUp + i - 12);
        else if (i < kUp) held.add(i);
      });
      var axes = pad.axes || [];
      if (axes[1] < -0.5) held.add(kUp);
      if (axes[1] > 0.5) held.add(kUp + 1);
      if (axes[0] < -0.5) held.add(kUp + 2);
      if (axes[0] > 0.5) held.add(kUp + 3);
      return held;
    },

    // An input held by two pads stays down until both let go.
    change: function (input, down) {
      var n = this.counts.get(input) || 0;
      this.counts.set(input, Math.max(0, n + (down ? 1 : -1)));
      if ((down && n === 0) || (!down && n === 1)) Module._lajur_pad(input, down ? 1 : 0);
    },

    poll: function () {
      this.polls++;
      if (!navigator.getGamepads) return;
      var list = [], seen = new Set(), self = this;
      try { list = navigator.getGamepads() || []; } catch (e) { return; }
      for (var i = 0; i < list.length; i++) {
        var pad = list[i];
        if (!pad || pad.connected === false) continue;
        seen.add(pad.index);
        var now = this.read(pad), before = this.held.get(pad.index) || new Set();
        now.forEach(function (input) { if (!before.has(input)) self.change(input, true); });
        before.forEach(function (input) { if (!now.has(input)) self.change(input, false); });
        this.held.set(pad.index, now);
      }
      // A pad pulled out lets go of what it held.
      this.held.forEach(function (held, index) {
        if (seen.has(index)) return;
        held.forEach(function (input) { self.change(input, false); });
        self.held.delete(index);
      });
    },

    report: function () {
      var held = [];
      this.counts.forEach(function (n, input) { if (n > 0) held.push(input); });
      return { pads: this.held.size, held: held.sort(function (a, b) { return a - b; }), polls: this.polls };
    }
  };

  // ---- [SECTION] The data folder: IndexedDB behind /data, restored before the game starts.
  // IndexedDB is written asynchronously, so a page closed right after a save
  // could lose it; every written file is also kept in localStorage, which is
  // written at once, until IndexedDB holds it. Each written file goes to
  // IndexedDB by itself: a sync of the whole folder would remove what another
  // tab of the game saved since this one started.
  var kJournal = 'lajur.unsynced';
  var storage = {
    restored: false, syncing: false, again: false, syncs: 0, errors: 0, journal: {},

    restore: function () {
      FS.mkdir('/data');
      FS.mount(IDBFS, {}, '/data');
      addRunDependency('lajur-data');
      FS.syncfs(true, function (error) {
        // Without IndexedDB (a private window in some browsers) the game plays on, forgetting.
        if (error) console.warn('lajur: the saved files cannot be read back (' + error + ')');
        storage.replayJournal();
        storage.restored = true;
        removeRunDependency('lajur-data');
      });
    },

    replayJournal: function () {
      try {
        this.journal = JSON.parse(localStorage.getItem(kJournal) || '{}') || {};
      } catch (e) {
        this.journal = {};
      }
      var names = Object.keys(this.journal);
      names.forEach(function (name) { storage.put(name, storage.journal[name]); });
      if (names.length) this.sync();
    },

    // The journal is the page's, shared by its tabs: each adds its own files
    // to it and takes out only those it has stored itself.
    keepJournal: function (stored) {
      try {
        var kept = JSON.parse(localStorage.getItem(kJournal) || '{}') || {};
        Object.keys(stored || {}).forEach(function (name) {
          if (kept[name] === stored[name]) delete kept[name];
        });
        Object.assign(kept, this.journal);
        if (Object.keys(kept).length) localStorage.setItem(kJournal, JSON.stringify(kept));
        else localStorage.removeItem(kJournal);
      } catch (e) { /* no localStorage: IndexedDB alone keeps the files */ }
    },

    put: function (name, text) {
      var parts = name.split('/'), dir = '/data';
      for (var i = 0; i < parts.length - 1; i++) {
        dir += '/' + parts[i];
        if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
      }
      FS.writeFile('/data/' + name, text);
    },

    // A file of the data folder (a name relative to it) was written.
    written: function (name) {
      try {
        this.journal[name] = FS.readFile('/data/' + name, { encoding: 'utf8' });
        this.keepJournal();
      } catch (e) { /* gone again: nothing to keep */ }
      this.sync();
    },

    // The files, with the folders they are in, into IndexedDB in one
    // transaction, as the IDBFS mount keeps them; nothing there is removed.
    store: function (names, done) {
      IDBFS.getDB('/data', function (error, db) {
        if (error) return done(error);
        var transaction;
        try {
          transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        } catch (e) {
          return done(e);
        }
        var files = transaction.objectStore(IDBFS.DB_STORE_NAME);
        transaction.oncomplete = function () { done(null); };
        transaction.onabort = function () { done(transaction.error || new Error('the store was aborted')); };
        var paths = {};
        names.forEach(function (name) {
          var parts = name.split('/'), path = '/data';
          parts.forEach(function (part) { path += '/' + part; paths[path] = true; });
        });
        Object.keys(paths).sort().forEach(function (path) {
          IDBFS.loadLocalEntry(path, function (missing, entry) {
            if (!missing) files.put(entry, path);
          });
        });
      });
    },

    // Writes come in bursts; stores run one at a time.
    sync: function () {
      if (this.syncing) {
        this.again = true;
        return;
      }
      this.syncing = true;
      var sent = Object.assign({}, this.journal);
      this.store(Object.keys(sent), function (error) {
        storage.syncing = false;
        if (error) {
          storage.errors++;
          console.warn('lajur: the saved files cannot be kept (' + error + ')');
        } else {
          storage.syncs++;
          Object.keys(sent).forEach(function (name) {
            if (storage.journal[name] === sent[name]) delete storage.journal[name];
          });
          storage.keepJournal(sent);
        }
        if (storage.again) {
          storage.again = false;
          storage.sync();
        }
      });
    },

    report: function () {
      return { restored: this.restored, pending: this.syncing || this.again, syncs: this.syncs, errors: this.errors,
               unsynced: Object.keys(this.journal) };
    }
  };

  // ---- [SECTION] The page around the canvas.
  var kTimes = 4096;
  var page = {
    runtimeReady: false, readyAt: null, closed: false, problem: null, rooms: {}, graphicsLost: 0, graphicsRestored: 0,
    intervals: new Float64Array(kTimes), work: new Float64Array(kTimes), times: 0,

    status: function (text) {
      var bar = byId('loading-bar'), m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (bar && m) bar.style.width = Math.min(100, 100 * Number(m[1]) / Number(m[2])) + '%';
    },

    ready: function () {
      this.readyAt = performance.now();
      var loading = byId('loading');
      if (loading) loading.hidden = true;
    },

    room: function (name) {
      if (!(name in this.rooms)) this.rooms[name] = performance.now();
    },

    graphics: function (restored) {
      if (restored) this.graphicsRestored++;
      else this.graphicsLost++;
    },

    closeGame: function () {
      this.closed = true;
      byId('canvas').hidden = true;
      byId('closed').hidden = false;
    },

    fail: function (text) {
      this.problem = text;
      byId('loading').hidden = true;
      byId('problem-text').textContent = text;
      byId('problem').hidden = false;
    },

    frameTime: function (interval, work) {
      var i = this.times % kTimes;
      this.intervals[i] = interval;
      this.work[i] = work;
      this.times++;
    },

    // A key press lets the page go full screen; the browser may still say no.
    toggleFullscreen: function () {
      var d = document;
      if (d.fullscreenElement) {
        if (d.exitFullscreen) d.exitFullscreen().catch(function () {});
      } else if (d.documentElement.requestFullscreen) {
        d.documentElement.requestFullscreen().catch(function () {});
      }
    },

    // The frame times since the last call, oldest first.
    takeFrameTimes: function () {
      var n = Math.min(this.times, kTimes), first = this.times - n, out = { interval_ms: [], work_ms: [] };
      for (var k = first; k < this.times; k++) {
        out.interval_ms.push(this.intervals[k % kTimes]);
        out.work_ms.push(this.work[k % kTimes]);
      }
      this.times = 0;
      return out;
    }
  };

  // The browser's back button is the game's back key: an extra history entry
  // takes the step back, and is put back each time.
  function catchBackButton() {
    if (!window.history || !history.pushState) return;
    if (!history.state || history.state.lajur !== 'game') {
      history.replaceState({ lajur: 'base' }, '');
      history.pushState({ lajur: 'game' }, '');
    }
    window.addEventListener('popstate', function () {
      if (page.closed || !page.runtimeReady) return;
      Module._lajur_back_key();
      history.pushState({ lajur: 'game' }, '');
    });
  }

  // Every finger on its own, in CSS pixels with their fractions; the canvas
  // takes them all, so the page neither scrolls nor zooms nor makes up mouse events.
  function listenForFingers(canvas) {
    var phases = { touchstart: 0, touchmove: 1, touchend: 2, touchcancel: 2 };
    Object.keys(phases).forEach(function (type) {
      canvas.addEventListener(type, function (e) {
        e.preventDefault();
        if (!page.runtimeReady) return;
        for (var i = 0; i < e.changedTouches.length; i++) {
          var t = e.changedTouches[i];
          Module._lajur_touch(phases[type], t.identifier, t.clientX, t.clientY, e.timeStamp);
        }
      }, { passive: false });
    });
    function mouse(phase) {
      return function (e) {
        if (e.button !== 0 && phase !== 1) return;
        if (page.runtimeReady) Module._lajur_mouse(phase, e.clientX, e.clientY, e.timeStamp);
      };
    }
    canvas.addEventListener('mousedown', mouse(0));
    window.addEventListener('mousemove', mouse(1));
    window.addEventListener('mouseup', mouse(2));
  }

  // A page that goes for good ends the game as closing its window would; one
  // kept for coming back (the back-forward cache) is only hidden.
  function listenForLeaving() {
    window.addEventListener('pagehide', function (e) {
      if (e.persisted || !page.runtimeReady || page.closed) return;
      Module._lajur_page_leaving();
    });
  }

  function listenForComingBack() {
    document.addEventListener('visibilitychange', function () { audio.comeBack(); });
    window.addEventListener('pageshow', function () { audio.comeBack(); });
    window.addEventListener('focus', function () { audio.comeBack(); });
  }

  function listenForFirstTouch() {
    ['touchstart', 'touchend', 'pointerdown', 'mousedown', 'keydown'].forEach(function (type) {
      window.addEventListener(type, function () { audio.unlock(); }, { capture: true, passive: true });
    });
  }

  var device = { vibrations: 0, opened: [] };

  // The service worker keeps the page, the game and each song opened, so
  // the game starts and plays them with no connection (sw.js). Browsers
  // offer it only in a secure context: HTTPS, or this machine's loopback.
  var offline = { registered: false, problem: null };
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').then(function () {
      offline.registered = true;
    }, function (error) {
      offline.problem = String(error);
      console.warn('lajur: the page cannot be kept for playing offline (' + error + ')');
    });
  }

  return { audio: audio, storage: storage, page: page, device: device, pads: pads, offline: offline,
           keepForOffline: keepForOffline,
           catchBackButton: catchBackButton, listenForFirstTouch: listenForFirstTouch, listenForComingBack: listenForComingBack,
           listenForFingers: listenForFingers, listenForLeaving: listenForLeaving };
})();

Module.canvas = document.getElementById('canvas');
Module.setStatus = function (text) { Lajur.page.status(text); };
Module.preRun = (Module.preRun || []).concat([function () { Lajur.storage.restore(); }]);
Module.onRuntimeInitialized = function () { Lajur.page.runtimeReady = true; };
Module.onAbort = function (what) { Lajur.page.fail('The game stopped: ' + what); };
Lajur.catchBackButton();
Lajur.listenForFirstTouch();
Lajur.listenForComingBack();
Lajur.listenForFingers(Module.canvas);
Lajur.listenForLeaving();
Lajur.keepForOffline();

// ---- [SECTION] Hooks for the browser tests and benchmarks.
function lajurJson(pointer) { return JSON.parse(UTF8ToString(pointer)); }

window.lajurState = function () {
  var state = Lajur.page.runtimeReady ? lajurJson(Module._lajur_state_json())
    : { running: false, room: '', room_frame: -1, globals: {}, keys_down: [], fingers: [] };
  state.audio = Lajur.audio.report();
  state.storage = Lajur.storage.report();
  state.pads = Lajur.pads.report();
  state.offline = { registered: Lajur.offline.registered, problem: Lajur.offline.problem, online: navigator.onLine,
                    controlled: !!(navigator.serviceWorker && navigator.serviceWorker.controller) };
  state.page = { ready_at_ms: Lajur.page.readyAt, rooms_first_shown_ms: Lajur.page.rooms, closed: Lajur.page.closed,
                 graphics_lost: Lajur.page.graphicsLost, graphics_restored: Lajur.page.graphicsRestored,
                 problem: Lajur.page.problem, vibrations: Lajur.device.vibrations, opened: Lajur.device.opened };
  return state;
};

window.lajurFind = function (kind) {
  if (!Lajur.page.runtimeReady) return { known: false, instances: [] };
  var length = lengthBytesUTF8(kind) + 1, p = _malloc(length);
  stringToUTF8(kind, p, length);
  var found = lajurJson(Module._lajur_find_json(p));
  _free(p);
  return found;
};

window.lajurTest = {
  // Puts a file into the data folder, as a player's own chart or music would be.
  putFile: function (name, text) {
    if (!/^[A-Za-z0-9_.-]+(\/[A-Za-z0-9_.-]+)*$/.test(name) || name.split('/').indexOf('..') >= 0)
      throw new Error('not a name inside the data folder: ' + name);
    Lajur.storage.put(name, text);
    Lajur.storage.written(name);
  },
  readFile: function (name) {
    var path = '/data/' + name;
    return FS.analyzePath(path).exists ? FS.readFile(path, { encoding: 'utf8' }) : null;
  },
  parseQuery: function (query) {
    var length = lengthBytesUTF8(query) + 1, p = _malloc(length);
    stringToUTF8(query, p, length);
    var parsed = lajurJson(Module._lajur_parse_query(p));
    _free(p);
    return parsed;
  },
  // Decodes a sound effect of the package both ways, to compare the wasm decoder with the browser's.
  decodeBothWays: function (name) {
    var bytes = FS.readFile('/assets/sounds/' + name + '.ogg').buffer, ctx = Lajur.audio.context();
    var wasm = Lajur.audio.decodeInWasm(bytes);
    return new Promise(function (resolve, reject) { ctx.decodeAudioData(bytes.slice(0), resolve, reject); })
      .then(function (browser) {
        function describe(b) {
          var energy = 0, data = b.getChannelData(0);
          for (var i = 0; i < data.length; i++) energy += data[i] * data[i];
          return { duration: b.duration, channels: b.numberOfChannels, rate: b.sampleRate,
                   rms: Math.sqrt(energy / Math.max(1, data.length)) };
        }
        return { wasm: describe(wasm), browser: describe(browser) };
      });
  },
  frameTimes: function () { return Lajur.page.takeFrameTimes(); }
};
