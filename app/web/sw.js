// The offline copy of the game: every file of the build is kept in a cache named after the build,
// so after the first visit the game loads and plays without the network. scripts/web writes the
// build's id in place of @BUILD@; a new build installs a new cache and drops the old ones.
"use strict";
const CACHE = "drelk-@BUILD@";
const FILES = ["./", "index.html", "drelk.js", "drelk.wasm", "drelk.data",
  "manifest.webmanifest", "icon-192.png", "icon-512.png"];

self.addEventListener("install", (event) => {
  // "reload": straight from the server, never from the browser's HTTP cache of an older build.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("drelk-") && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === "navigate") {
    // The page itself from the network when there is one (a small file), else the kept copy;
    // the query (?autoplay=1, args) does not change which copy that is.
    event.respondWith(fetch(request).catch(() =>
      caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true }))
        .then((hit) => hit || caches.open(CACHE).then((cache) => cache.match("index.html")))));
    return;
  }
  // The game's files from the cache: they belong together, and the cache holds one build.
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(request)));
});
