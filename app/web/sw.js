// The offline copy of the game: every file of the build is kept in a cache named after the build,
// so after the first visit the game loads and plays without the network. scripts/web writes the
// build's id in place of @BUILD@; a new build installs a new cache and drops the old ones.
//
// The game's big files carry the build in their address (drelk.wasm?v=<build>): they never
// change under that address, so they are served from the cache first. The page put them there
// as it downloaded them (index.html), so installing fetches only the small files it lacks. The
// page itself is asked of the network first, so a new build is seen, but only for a moment: a
// network that takes longer, or never answers, gets the kept copy.
"use strict";
const BUILD = "@BUILD@";
const CACHE = "drelk-" + BUILD;
const VERSIONED = ["drelk.js", "drelk.wasm", "drelk.data"].map((f) => `${f}?v=${BUILD}`);
const FILES = ["index.html", "manifest.webmanifest", "icon-192.png", "icon-512.png", ...VERSIONED];
// How long the page waits for the network before it is taken from the copy.
const PAGE_TIMEOUT_MS = 1000;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const missing = [];
    for (const f of FILES) if (!(await cache.match(f))) missing.push(f);
    // "no-cache": the browser's HTTP cache may answer only once the server confirms it is this
    // build's file (a cheap check when it is; never an older build's file).
    await cache.addAll(missing.map((f) => new Request(f, { cache: "no-cache" })));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("drelk-") && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The page: from the network when it answers within PAGE_TIMEOUT_MS, else the kept copy (the
// query, ?autoplay=1 or args, does not change which copy that is).
async function page(request) {
  const cache = await caches.open(CACHE);
  const kept = await cache.match("index.html");
  const network = fetch(request);
  if (!kept) return network;
  network.catch(() => {});
  let timer;
  const late = new Promise((ok) => { timer = setTimeout(() => ok(null), PAGE_TIMEOUT_MS); });
  try {
    const answer = await Promise.race([network, late]);
    if (answer && answer.ok) return answer;
  } catch (e) {
    // no network: the copy
  } finally {
    clearTimeout(timer);
  }
  return kept;
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === "navigate") {
    event.respondWith(page(request));
    return;
  }
  // Every other file of the build from the cache first; what it does not hold, from the network.
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request))
    .then((hit) => hit || fetch(request)));
});
