// The functions the wasm calls (declared in page_calls.hpp). They hand over
// to the page's own code in pre.js (the Lajur object).
mergeInto(LibraryManager.library, {
  lajur_audio_play: function (name, source, fromUrl, loop) {
    Lajur.audio.play(UTF8ToString(name), UTF8ToString(source), !!fromUrl, !!loop);
  },
  lajur_audio_prefetch: function (name, source, fromUrl) {
    Lajur.audio.prefetch(UTF8ToString(name), UTF8ToString(source), !!fromUrl);
  },
  lajur_audio_pause: function (name) { Lajur.audio.pause(UTF8ToString(name)); },
  lajur_audio_resume: function (name) { Lajur.audio.resume(UTF8ToString(name)); },
  lajur_audio_stop: function (name) { Lajur.audio.stop(UTF8ToString(name)); },
  lajur_audio_gain: function (name, gain) { Lajur.audio.setGain(UTF8ToString(name), gain); },
  lajur_audio_position: function (name) { return Lajur.audio.position(UTF8ToString(name)); },
  lajur_audio_playing: function (name) { return Lajur.audio.playing(UTF8ToString(name)) ? 1 : 0; },
  lajur_audio_hold: function (hold) { Lajur.audio.hold(!!hold); },
  lajur_audio_define: function (name, stems) {
    // Stems come as role, source and whether it is fetched, in fields and records of their own.
    var text = UTF8ToString(stems), list = [];
    if (text) {
      text.split('\x1e').forEach(function (record) {
        var f = record.split('\x1f');
        list.push({ role: f[0], source: f[1], fromUrl: f[2] === '1' });
      });
    }
    Lajur.audio.define(UTF8ToString(name), list);
  },
  lajur_audio_stem_gain: function (name, role, gain) {
    Lajur.audio.setStemGain(UTF8ToString(name), UTF8ToString(role), gain);
  },
  lajur_audio_availability: function (name) { return Lajur.audio.availability(UTF8ToString(name)); },

  lajur_storage_written: function (name) { Lajur.storage.written(UTF8ToString(name)); },

  lajur_pads_poll: function () { Lajur.pads.poll(); },

  lajur_vibrate: function (ms) {
    Lajur.device.vibrations++;
    if (navigator.vibrate) {
      try { navigator.vibrate(ms); } catch (e) { /* not allowed here */ }
    }
  },
  lajur_online: function () { return navigator.onLine ? 1 : 0; },
  lajur_open_url: function (url) {
    var address = UTF8ToString(url);
    Lajur.device.opened.push(address);
    window.open(address, '_blank', 'noopener');
  },
  lajur_message_box: function (text, withCancel) {
    var message = UTF8ToString(text);
    if (withCancel) return window.confirm(message) ? 1 : 0;
    window.alert(message);
    return 1;
  },

  lajur_page_ready: function () { Lajur.page.ready(); },
  lajur_page_room: function (room) { Lajur.page.room(UTF8ToString(room)); },
  lajur_page_closed: function () { Lajur.page.closeGame(); },
  lajur_page_problem: function (text) { Lajur.page.fail(UTF8ToString(text)); },
  lajur_page_query: function (buf, size) {
    var query = window.location.search || '';
    if (size > 0) stringToUTF8(query, buf, size);
    return lengthBytesUTF8(query);
  },
  lajur_page_frame_time: function (interval, work) { Lajur.page.frameTime(interval, work); },
  lajur_page_graphics: function (restored) { Lajur.page.graphics(!!restored); },

  // A restored context has none of the extensions enabled before its loss.
  lajur_gl_context_restored__deps: ['$GL'],
  lajur_gl_context_restored: function () {
    var context = GL.currentContext;
    if (!context || !GL.initExtensions) return;
    context.initExtensionsDone = false;
    GL.initExtensions(context);
  },
  lajur_page_fullscreen: function () { Lajur.page.toggleFullscreen(); }
});
