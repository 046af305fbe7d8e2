// Songs' music on the web, streamed: a music is one or more stems (its
// guitar, its drums...), each kept compressed and decoded a quarter of a
// second at a time (OGG Vorbis by stb_vorbis in the wasm; what the browser
// alone can read, such as Opus or MP3, by decodeAudioData, whole) and
// scheduled on the audio context's timeline ahead of time. Every stem's
// pieces are placed by their own frame count from one start time, so the
// stems play sample-aligned; each has a gain node of its own, under the
// music's. Loaded before pre.js, which holds the audio context.

var LajurMusic = (function () {
  'use strict';

  var kChunkSeconds = 0.25;  // decoded at once
  var kAheadSeconds = 1.5;   // scheduled ahead of what plays
  var kUrgentSeconds = 0.5;  // less than this ahead is decoded whatever it costs
  var kBudgetMs = 3;         // otherwise, decoding a frame may take this long
  var kStartDelay = 0.03;    // so that every stem's first piece is in place when the music starts

  // ---- [SECTION] Stems

  // An OGG Vorbis stem decoded in the wasm; null when the bytes are none.
  function WasmStem(bytes) {
    var data = new Uint8Array(bytes), info = _malloc(12), copy = _malloc(data.length);
    HEAPU8.set(data, copy);
    // The wasm keeps the bytes and frees them when the stem closes.
    this.handle = Module._lajur_vorbis_open(copy, data.length, info);
    this.channels = HEAP32[info >> 2];
    this.rate = HEAP32[(info + 4) >> 2];
    this.frames = HEAP32[(info + 8) >> 2];
    _free(info);
    this.pos = 0;
    this.out = 0;
    this.outFrames = 0;
  }
  WasmStem.prototype.piece = function (ctx, untilFrame) {
    var n = Math.min(untilFrame - this.pos, this.frames >= 0 ? this.frames - this.pos : untilFrame);
    if (n <= 0) return null;
    if (n > this.outFrames) {
      if (this.out) _free(this.out);
      this.out = _malloc(4 * n * this.channels);
      this.outFrames = n;
    }
    var got = Module._lajur_vorbis_read(this.handle, this.out, n);
    if (got <= 0) return null;
    var buffer = ctx.createBuffer(this.channels, got, this.rate);
    for (var c = 0; c < this.channels; c++) {
      var first = (this.out >> 2) + c * n;
      buffer.copyToChannel(HEAPF32.subarray(first, first + got), c);
    }
    var at = this.pos;
    this.pos += got;
    return { buffer: buffer, offset: 0, at: at };
  };
  WasmStem.prototype.seek = function (frame) {
    this.pos = Module._lajur_vorbis_seek(this.handle, frame) ? frame : this.frames;
  };
  WasmStem.prototype.close = function () {
    Module._lajur_vorbis_close(this.handle);
    if (this.out) _free(this.out);
    this.handle = this.out = 0;
  };

  // A stem the browser decoded whole: the rest of it is one piece.
  function WholeStem(buffer) {
    this.buffer = buffer;
    this.rate = buffer.sampleRate;
    this.frames = buffer.length;
    this.pos = 0;
  }
  WholeStem.prototype.piece = function (ctx, untilFrame) {
    if (this.pos >= this.frames) return null;
    var at = this.pos;
    this.pos = this.frames;
    return { buffer: this.buffer, offset: at / this.rate, at: at };
  };
  WholeStem.prototype.seek = function (frame) { this.pos = Math.min(frame, this.frames); };
  WholeStem.prototype.close = function () { this.buffer = null; };

  // ---- [SECTION] A music

  function Music(audio, name) {
    this.audio = audio;
    this.name = name;
    this.stems = [];     // what it is made of: {role, source, fromUrl}
    this.parts = [];     // the stems opened: {role, stem, gainNode, gain, sources}
    this.loading = null;
    this.failed = false;
    this.state = 'stopped';
    this.waiting = false;  // played before it was loaded
    this.loop = false;
    this.gain = 1;
    this.stemGains = {};
    this.gainNode = null;
    this.startAt = 0;    // context time at which the music's first frame plays (this round)
    this.offset = 0;     // seconds in, while paused
    this.from = 0;       // seconds in where it last started
    this.length = 0;     // seconds of the longest stem
  }

  Music.prototype.define = function (stems) {
    var same = JSON.stringify(stems) === JSON.stringify(this.stems);
    if (same) return;
    this.stems = stems;
    // It goes on as it was until played again; then it opens anew.
    this.stale = true;
    this.failed = false;
  };

  Music.prototype.availability = function () {
    if (this.failed) return 2;
    return this.parts.length && !this.stale ? 0 : 1;
  };

  Music.prototype.openStem = function (bytes) {
    var self = this, ctx = this.audio.context();
    try {
      var stem = new WasmStem(bytes);
      if (stem.handle) return Promise.resolve(stem);
    } catch (e) { /* not Vorbis: the browser may know it */ }
    return new Promise(function (resolve, reject) {
      ctx.decodeAudioData(bytes.slice(0), resolve, reject);
    }).then(function (buffer) {
      self.audio.decodedWhole++;
      return new WholeStem(buffer);
    });
  };

  Music.prototype.load = function () {
    if (this.loading || (this.parts.length && !this.stale)) return;
    var self = this, ctx = this.audio.context();
    if (!ctx) return;
    var stems = this.stems;
    this.stale = false;
    // On its way again (the connection may be back): not known to fail.
    this.failed = false;
    this.loading = Promise.all(stems.map(function (s) {
      return self.audio.bytesOf(s.source, s.fromUrl).then(function (bytes) { return self.openStem(bytes); })
        .then(function (stem) { return { role: s.role, stem: stem }; }, function (error) {
          console.warn('lajur: the stem "' + s.source + '" of "' + self.name + '" cannot be read (' +
                       error.message + '); it is left out');
          return null;
        });
    })).then(function (opened) {
      self.loading = null;
      if (stems !== self.stems) return self.load();  // defined anew meanwhile
      self.closeParts();
      opened.forEach(function (o) {
        if (!o) return;
        var node = ctx.createGain();
        var gain = self.stemGains[o.role];
        node.gain.value = gain === undefined ? 1 : gain;
        self.parts.push({ role: o.role, stem: o.stem, gainNode: node, sources: [] });
      });
      if (!self.parts.length) {
        self.failed = true;
        self.waiting = false;
        self.state = 'stopped';
        return;
      }
      self.audio.closeMusicsBut(self);
      self.length = Math.max.apply(null, self.parts.map(function (p) {
        return p.stem.frames >= 0 ? p.stem.frames / p.stem.rate : 0;
      }));
      if (self.waiting) self.start(0);
    });
  };

  Music.prototype.closeParts = function () {
    this.halt();
    this.parts.forEach(function (p) {
      p.stem.close();
      p.gainNode.disconnect();
    });
    this.parts = [];
  };

  Music.prototype.halt = function () {
    this.parts.forEach(function (p) {
      p.sources.forEach(function (s) {
        try { s.stop(); } catch (e) { /* it had ended */ }
        s.disconnect();
      });
      p.sources = [];
    });
  };

  // Plays from `seconds` in, a moment from now, every stem from the same frame of time.
  Music.prototype.start = function (seconds) {
    var ctx = this.audio.context();
    this.waiting = false;
    if (!ctx) return;
    if (!this.gainNode) {
      this.gainNode = ctx.createGain();
      this.gainNode.connect(ctx.destination);
    }
    this.gainNode.gain.value = this.gain;
    var self = this;
    // Every stem's first piece is decoded before the start time is set, so none comes late to it.
    var first = this.parts.map(function (p) {
      p.gainNode.connect(self.gainNode);
      p.stem.seek(Math.round(seconds * p.stem.rate));
      return p.stem.piece(ctx, Math.floor((seconds + kChunkSeconds) * p.stem.rate));
    });
    this.startAt = ctx.currentTime + kStartDelay - seconds;
    // Until the player hears where it starts from, the music stands there.
    this.from = seconds;
    this.state = 'playing';
    this.parts.forEach(function (p, i) {
      if (first[i]) self.schedule(p, first[i]);
      else p.done = true;
    });
    this.pump();
  };

  // Schedules what is due: the pieces every stem needs to stay ahead.
  Music.prototype.pump = function () {
    if (this.state !== 'playing' || !this.parts.length) return;
    var ctx = this.audio.context(), started = performance.now(), self = this, pending = false;
    var playedTo = ctx.currentTime - this.startAt;
    for (;;) {
      // The stem furthest behind goes first.
      var behind = null, behindTo = Infinity;
      this.parts.forEach(function (p) {
        if (p.done) return;
        var to = p.stem.pos / p.stem.rate;
        if (to < behindTo) behind = p, behindTo = to;
      });
      if (!behind || behindTo > playedTo + kAheadSeconds) break;
      var mustHave = behindTo < playedTo + kUrgentSeconds;
      if (!mustHave && performance.now() - started > kBudgetMs) {
        pending = true;
        break;
      }
      var until = Math.floor((behindTo + kChunkSeconds) * behind.stem.rate);
      var piece = behind.stem.piece(ctx, until);
      if (!piece) {
        behind.done = true;
        continue;
      }
      this.schedule(behind, piece);
    }
    if (!pending && this.parts.every(function (p) { return p.done; })) this.atTheEnd(ctx);
  };

  Music.prototype.schedule = function (part, piece) {
    var ctx = this.audio.context(), s = ctx.createBufferSource();
    s.buffer = piece.buffer;
    s.connect(part.gainNode);
    var when = this.startAt + piece.at / part.stem.rate;
    // A piece whose start has passed (a hidden page's slow timer) plays from where its time stands.
    var late = Math.max(0, ctx.currentTime - when);
    s.start(when + late, piece.offset + late);
    part.sources.push(s);
    s.onended = function () {
      var i = part.sources.indexOf(s);
      if (i >= 0) part.sources.splice(i, 1);
      s.disconnect();
    };
  };

  Music.prototype.atTheEnd = function (ctx) {
    var endsAt = this.startAt + this.length;
    if (this.loop && this.length > 0) {
      // The next round starts as this one ends.
      this.parts.forEach(function (p) {
        p.done = false;
        p.stem.seek(0);
      });
      this.startAt = endsAt;
      this.from = 0;
      return;
    }
    if (ctx.currentTime >= endsAt) {
      this.halt();
      this.state = 'stopped';
    }
  };

  // Seconds into the music as the player hears it.
  Music.prototype.position = function () {
    if (this.state === 'stopped') return -1;
    if (this.state === 'paused' || this.waiting) return this.offset;
    this.pump();
    if (this.state === 'stopped') return -1;
    var heard = this.audio.heardTime() - this.startAt;
    if (this.loop && this.length > 0 && heard < 0) heard += this.length;
    else heard = Math.max(heard, this.from);
    return Math.max(0, Math.min(heard, this.length || heard));
  };

  Music.prototype.play = function (loop) {
    this.halt();
    this.parts.forEach(function (p) { p.done = false; });
    this.loop = loop;
    this.offset = 0;
    this.state = 'playing';
    if (this.parts.length && !this.stale) return this.start(0);
    this.waiting = true;
    this.load();
  };

  Music.prototype.pause = function () {
    if (this.state !== 'playing') return;
    var ctx = this.audio.context();
    // What was rendered is still heard: the music goes on from there.
    this.offset = this.waiting ? 0 : Math.max(0, Math.min(ctx.currentTime - this.startAt, this.length));
    this.halt();
    this.state = 'paused';
  };

  Music.prototype.resume = function () {
    if (this.state !== 'paused') return;
    this.parts.forEach(function (p) { p.done = false; });
    if (this.waiting) {
      this.state = 'playing';
      return;
    }
    this.start(this.offset);
  };

  Music.prototype.stop = function () {
    this.halt();
    this.waiting = false;
    this.state = 'stopped';
    this.offset = 0;
  };

  Music.prototype.setGain = function (gain) {
    this.gain = gain;
    if (this.gainNode) this.gainNode.gain.value = gain;
  };

  Music.prototype.setStemGain = function (role, gain) {
    this.stemGains[role] = gain;
    this.parts.forEach(function (p) { if (p.role === role) p.gainNode.gain.value = gain; });
  };

  Music.prototype.report = function () {
    var scheduled = 0, ahead = Infinity, playedTo = this.state === 'playing'
      ? this.audio.context().currentTime - this.startAt : this.offset;
    this.parts.forEach(function (p) {
      scheduled += p.sources.length;
      ahead = Math.min(ahead, p.done ? Infinity : p.stem.pos / p.stem.rate - playedTo);
    });
    return { state: this.state, position: this.position(), gain: this.gain, loaded: !!this.parts.length,
             loading: !!this.loading, failed: this.failed, streamed: true, length: this.length,
             stems: this.parts.map(function (p) { return p.role; }), stem_gains: Object.assign({}, this.stemGains),
             pieces_scheduled: scheduled, seconds_ahead: this.state === 'playing' ? ahead : 0 };
  };

  return { Music: Music };
})();
