// The page's JS functions that the wasm calls (library_lajur.js), and the
// wasm functions that the page calls back. Strings are UTF-8, owned by the caller.
#pragma once

extern "C" {

// Web Audio (library_lajur.js, Lajur.audio in pre.js).
void lajur_audio_play(const char* name, const char* source, int from_url, int loop);
void lajur_audio_prefetch(const char* name, const char* source, int from_url);
void lajur_audio_pause(const char* name);
void lajur_audio_resume(const char* name);
void lajur_audio_stop(const char* name);
void lajur_audio_gain(const char* name, double gain);
double lajur_audio_position(const char* name);
int lajur_audio_playing(const char* name);
// While held (the page is hidden), the audio context stands still.
void lajur_audio_hold(int hold);
// The sound `name` is a music of these stems: records of role, source and "1"
// when fetched ("0" in the page's file system), fields split by 0x1f, records by 0x1e.
void lajur_audio_define(const char* name, const char* stems);
void lajur_audio_stem_gain(const char* name, const char* role, double gain);
// 0: it would start at once; 1: it is on its way; 2: it cannot be had.
int lajur_audio_availability(const char* name);

// Storage: a file of the data folder (its name relative to it) was written; keep it.
void lajur_storage_written(const char* name);

// Controllers (the Gamepad API): reads them and calls lajur_pad for each change.
void lajur_pads_poll(void);

// Device services.
void lajur_vibrate(int milliseconds);
int lajur_online(void);
void lajur_open_url(const char* url);
int lajur_message_box(const char* text, int with_cancel);

// The page around the canvas.
void lajur_page_ready(void);                // the first frame is on screen
void lajur_page_room(const char* room);     // a room's first frame is on screen
void lajur_page_closed(void);               // the game quit: show the closing screen
void lajur_page_problem(const char* text);  // the game cannot start: say why
// Copies the address's search part into buf (size bytes with the final 0); gives its whole length.
int lajur_page_query(char* buf, int size);
void lajur_page_frame_time(double interval_ms, double work_ms);
// The WebGL context was lost (0) or restored and made anew (1).
void lajur_page_graphics(int restored);
// The context is back: the extensions the GL layer enables are enabled again.
void lajur_gl_context_restored(void);
void lajur_page_fullscreen(void);  // into full screen, or out of it
}
