// The service worker of the page: the game plays with no connection. Its
// own files (the page, the program, its package, the icons) are kept as they
// come: online they are fetched afresh and kept again, so an update is seen
// at once; offline the kept ones serve. Each song's music is kept the first
// time a song room fetches it and is served from what is kept from then on;
// a song never opened has no music offline, and the game says so.
'use strict';

const kCache = 'lajur';
const kOwnFiles = [
  './', 'index.html', 'lajur.js', 'lajur.wasm', 'lajur.data', 'manifest.webmanifest',
  'icons/icon-192.png', 'icons/icon-512.png', 'icons/maskable-192.png', 'icons/maskable-512.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kOwnFiles)).then(() => self.skipWaiting()));
});

// The first page to load is served by it at once, not only after a reload.
self.addEventListener('activate', (event) => { event.waitUntil(self.clients.claim()); });

async function freshFirst(request) {
  const cache = await caches.open(kCache);
  try {
    const response = await fetch(request);
    if (response.ok) await cache.put(request, response.clone());
    return response;
  } catch (offline) {
    // The page's address may carry the game's options (?room=...): the page is one.
    const kept = await cache.match(request, { ignoreSearch: true });
    if (kept) return kept;
    throw offline;
  }
}

async function keptFirst(request) {
  const cache = await caches.open(kCache);
  const kept = await cache.match(request);
  if (kept) return kept;
  const response = await fetch(request);
  if (response.ok) await cache.put(request, response.clone());
  return response;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(url.pathname.includes('/music/') ? keptFirst(request) : freshFirst(request));
});
