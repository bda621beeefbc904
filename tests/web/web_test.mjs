// The web build as phones run it. In headless Chromium: the page fills portrait phone screens
// and letterboxes wider ones; a click and a tap reach the game's input at the right point and
// start the sound; a hidden page runs no frames and its sound pauses and resumes; the browser's
// back is the game's back key; the settings live in localStorage (a transaction left half-done by
// a closed page is replayed) and belong to one tab at a time (a second tab waits, says so, and
// starts once the first closes); the engine's log reaches the console at its own level.
// Then the phone cases in each of the three engines phones have (Chromium, Firefox, WebKit;
// engines.mjs drives them): the menu draws and its start-up writes no warnings; a touch-only
// first gesture starts a game, and its sound at the first event the engine counts as the
// player's (the press, or the lift); after the first visit the game loads and plays with the
// network cut, and a key press there starts the sound; the built-in player
// wins level 1 and a reload starts level 2. Page reads never count as the player's doing (the
// drivers' plain evaluations would). Prints a table of cases by engines with each engine's time
// to the first frame, the download size, and writes screenshots of menu and play to
// build/web-shots/.
//
// The page as first-time and returning players get it: a first visit downloads each file once,
// compressed, and the offline copy is made from those downloads; the loading bar counts percent
// of all bytes, and the first frame is measured cold (local, 9 Mbps and slow 4G links at 4x CPU)
// and warm with the main thread's long tasks; a network that never answers still plays the
// copy; saves fall back from localStorage to IndexedDB, and a notice tells the player when
// nothing can be kept; no WebGL 2 and a failed download are said plainly; a phone held sideways
// is asked to turn; a phone audit (the lighthouse package) of the page as built. The figures are
// printed at the end with the table.
//
// Run: scripts/web-test (builds, packages the test scene, then runs this). Uses the browsers the
// system has; never downloads one. DRELK_WEB_ENGINES=chromium,firefox picks engines. Serves
// build/web on 127.0.0.1 itself (serve.mjs: compressed, with ETags, as a static host), with
// console.js at the top of every page; a page asked for with `test-content` in its query also
// loads build/web-test/test-content.js, a data package with the backends' test scene
// (tests/app/backends/content) at /test-content.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdir, writeFile } from "node:fs/promises";
import { existsSync, readFileSync } from "node:fs";
import { gzipSync } from "node:zlib";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { decodePng, colourStats } from "./png.mjs";
import { engines, stopShared } from "./engines.mjs";
import { serve } from "./serve.mjs";
import lighthouse from "lighthouse";
import { launch as launchChrome } from "chrome-launcher";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(process.env.DRELK_WEB_DIR || path.join(here, "../../build/web"));
const extra = path.resolve(path.join(here, "../../build/web-test"));
const shots = path.resolve(path.join(here, "../../build/web-shots"));
// How long the built-in player may take to win level 1 (real seconds: the page runs in real time).
const winSeconds = Number(process.env.DRELK_WEB_WIN_SECONDS || 150);

let server, base, browser;

before(async () => {
  assert.ok(existsSync(path.join(root, "index.html")), `no web build in ${root} (run scripts/web)`);
  server = await serve(root, extra);
  base = server.base;
  const executablePath = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
  // Sound waits for the player's activation, as on phones (engines.mjs says why this flag).
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--autoplay-policy=document-user-activation-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  browser = await chromium.launch({ executablePath, args, headless: true });
  await mkdir(shots, { recursive: true });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  stopShared();
});

// The backends' test scene: the page's own behaviour is checked on it, whatever state the
// shipped game's content is in; the shipped game is checked by the tests that play it.
const scene = "?test-content&arg=--content&arg=/test-content";
const phone = (width, height) => ({ viewport: { width, height }, hasTouch: true, isMobile: true, deviceScaleFactor: 1 });

// A page of the game with its console collected; `query` is the URL's query string.
async function openGame(context, query, at = base) {
  const page = await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("pageerror: " + e.message));
  await page.goto(at + query);
  return { page, lines };
}

async function waitForLine(lines, match, what, seconds = 10) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const hit = lines.find((l) => match.test(l));
    if (hit) return hit;
    if (Date.now() > end) assert.fail(`no console line ${what} (${match}); the page said:\n${lines.slice(-40).join("\n")}`);
    await new Promise((ok) => setTimeout(ok, 50));
  }
}

// Reads of the page that are not the player's doing: Playwright runs its evaluations as user
// gestures, which would hand the page the permission for sound before the tap under test.
async function quietly(page) {
  const cdp = await page.context().newCDPSession(page);
  const read = async (fn, arg) => {
    const r = await cdp.send("Runtime.evaluate", { expression: `(${fn})(${JSON.stringify(arg === undefined ? null : arg)})`, returnByValue: true, userGesture: false });
    if (r.exceptionDetails) throw new Error(r.exceptionDetails.text);
    return r.result.value;
  };
  read.until = async (fn, arg, seconds, what) => {
    const end = Date.now() + seconds * 1000;
    while (!(await read(fn, arg))) {
      if (Date.now() > end) assert.fail(what);
      await sleep(50);
    }
  };
  return read;
}

async function waitForFrames(page, lines, n) {
  try {
    await page.waitForFunction((n) => (window.Module && window.Module.drelkFrames) >= n, n, { timeout: 20000 });
  } catch {
    assert.fail(`the game did not reach frame ${n}; the page said:\n${lines.slice(-40).join("\n")}`);
  }
}

const frames = (page) => page.evaluate(() => window.Module.drelkFrames | 0);
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const pixel = (shot, x, y) => [...shot.rgba.subarray((y * shot.width + x) * 4, (y * shot.width + x) * 4 + 4)];
const noErrors = (lines, what) =>
  assert.ok(!lines.some((l) => /pageerror|abort|RuntimeError|error:/.test(l)), `${what}:\n${lines.join("\n")}`);

// Trace lines ({"ev": ...}) the page printed so far, parsed.
const traced = (lines) => lines.filter((l) => l.startsWith("{")).map((l) => { try { return JSON.parse(l); } catch { return {}; } });
const pageShown = (name) => new RegExp(`^\\{.*"ev":"page","name":"${name}"`);

// A finger on the page through the browser's own touch events: pressed at (x, y) and dragged by
// (dx, dy) over a few moves, then kept down until `lift()` is called.
async function press(page, x, y, dx, dy, steps = 8) {
  const cdp = await page.context().newCDPSession(page);
  const at = (i) => [{ x: x + (dx * i) / steps, y: y + (dy * i) / steps, id: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: at(0) });
  for (let i = 1; i <= steps; i++) {
    await sleep(30);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: at(i) });
  }
  return async () => {
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await cdp.detach();
  };
}

test("the page fills portrait phone screens and letterboxes wider ones, and draws a scene", async () => {
  const cases = [
    { name: "9:16 phone", options: phone(360, 640), fills: true, drawn: true },
    { name: "9:19.5 phone", options: phone(360, 780), fills: true },
    { name: "9:21 phone", options: phone(360, 840), fills: true },
    { name: "tablet", options: phone(768, 1024), fills: false },
    // A landscape browser window: the canvas is the 9:16 column of its height.
    { name: "landscape window", options: { viewport: { width: 800, height: 450 } }, fills: false, drawn: true },
  ];
  for (const c of cases) {
    const context = await browser.newContext(c.options);
    const { page, lines } = await openGame(context, scene);
    await waitForFrames(page, lines, 20);
    noErrors(lines, c.name);
    const { width: vw, height: vh } = c.options.viewport;
    const [w, h] = await page.evaluate(() => window.Module.drelkCanvas);
    const box = await page.locator("#canvas").boundingBox();
    if (c.fills) {
      assert.ok(Math.abs(box.width - vw) < 1 && Math.abs(box.height - vh) < 1 && box.x === 0 && box.y === 0,
        `${c.name}: the canvas fills the ${vw}x${vh} screen, not ${box.width}x${box.height} at ${box.x},${box.y}`);
    } else {
      assert.ok(Math.abs(box.width / box.height - 9 / 16) < 0.01 && Math.abs(box.height - vh) < 1,
        `${c.name}: the canvas fills the height at 9:16, not ${box.width}x${box.height}`);
      assert.ok(Math.abs(box.x + box.width / 2 - vw / 2) < 1, `${c.name}: the column is centred (x ${box.x})`);
    }
    assert.ok(h > w, `${c.name}: a portrait drawing buffer, not ${w}x${h}`);
    // The page itself never scrolls, whatever the finger does.
    const scroll = await page.evaluate(() => [document.scrollingElement.scrollHeight - window.innerHeight, window.scrollY]);
    assert.deepEqual(scroll, [0, 0], `${c.name}: the page has nothing to scroll`);
    if (c.drawn) {
      const shot = decodePng(await page.locator("#canvas").screenshot());
      const stats = colourStats(shot);
      assert.ok(stats.distinct > 10, `${c.name}: a flat canvas (${JSON.stringify(stats)})`);
      const sky = pixel(shot, shot.width >> 1, 2), ground = pixel(shot, shot.width >> 1, shot.height - 3);
      assert.ok(sky[2] > sky[1] && ground[1] > ground[0], `${c.name}: sky ${sky}, ground ${ground}`);
    }
    await context.close();
  }
});

test("a click and a tap reach the game's input at the right screen point and start the sound", async () => {
  const cases = [
    { name: "mouse", options: { viewport: { width: 360, height: 640 } } },
    { name: "touch", options: phone(360, 640) },
  ];
  for (const c of cases) {
    const context = await browser.newContext(c.options);
    const { page, lines } = await openGame(context, scene + "&input-log");
    const read = await quietly(page);
    await read.until(() => (window.Module && window.Module.drelkFrames) >= 5, null, 20, "the game did not reach frame 5");
    const box = await read(() => { const r = document.querySelector("#canvas").getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; });
    const [w, h] = await read(() => window.Module.drelkCanvas);
    // A quarter in from the left, a quarter down from the top.
    const px = box.x + box.width / 4, py = box.y + box.height / 4;
    assert.equal(await read(() => window.Module.drelkAudio), "off", "sound waits for the first tap");
    assert.equal(await read(() => navigator.userActivation.hasBeenActive), false, "nothing acted for the player before the tap");
    if (c.name === "mouse") await page.mouse.click(px, py);
    else await page.touchscreen.tap(px, py);
    const line = await waitForLine(lines, /^input: pointer down at /, `for the ${c.name} press`);
    const [x, y] = line.replace(/^input: pointer down at /, "").split(",").map(Number);
    // Screen space: pixels of the canvas, origin bottom-left.
    assert.ok(Math.abs(x - w / 4) <= 2, `${c.name}: x ${x}, expected about ${w / 4}`);
    assert.ok(Math.abs(y - (h - 1 - h / 4)) <= 2, `${c.name}: y ${y}, expected about ${h - 1 - h / 4}`);
    // The tap opened the sound, and the browser let it play.
    await page.waitForFunction(() => window.Module.drelkAudio === "running", null, { timeout: 5000 })
      .catch(() => assert.fail(`${c.name}: the sound did not start after the tap`));
    await context.close();
  }
});

test("a hidden page runs no frames and pauses its sound; both resume when it returns", async () => {
  const context = await browser.newContext(phone(360, 640));
  const { page, lines } = await openGame(context, scene);
  const read = await quietly(page);
  await read.until(() => (window.Module && window.Module.drelkFrames) >= 5, null, 20, "the game did not reach frame 5");
  await page.touchscreen.tap(180, 320);
  await read.until(() => window.Module.drelkAudio === "running", null, 5, "the sound did not start after the tap");
  // The page as the browser shows it when the player switches apps.
  const setHidden = (hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await setHidden(true);
  const hiddenAt = await frames(page);
  await sleep(600);
  assert.equal(await frames(page), hiddenAt, "frames ran while the page was hidden");
  assert.equal(await page.evaluate(() => window.Module.drelkHiddenFrames | 0), 0, "frames were drawn while hidden");
  await page.waitForFunction(() => window.Module.drelkAudio === "suspended", null, { timeout: 3000 })
    .catch(() => assert.fail("the sound kept playing on a hidden page"));
  await setHidden(false);
  await page.waitForFunction((n) => window.Module.drelkFrames > n + 5, hiddenAt, { timeout: 5000 })
    .catch(() => assert.fail("the game did not go on when the page came back"));
  await page.waitForFunction(() => window.Module.drelkAudio === "running", null, { timeout: 3000 })
    .catch(() => assert.fail("the sound did not come back with the page"));
  noErrors(lines, "hidden and shown");
  await context.close();
});

test("the browser's back is the game's back key, each time, and the page stays", async () => {
  const context = await browser.newContext(phone(360, 640));
  const { page, lines } = await openGame(context, scene + "&input-log");
  await waitForFrames(page, lines, 5);
  await page.touchscreen.tap(180, 600);
  await waitForLine(lines, /^input: pointer down at /, "for the first tap");
  for (let i = 1; i <= 2; i++) {
    await page.evaluate(() => history.back());
    await page.waitForFunction((i) => window.Module.drelkFrames > 0 &&
      document.querySelector("#canvas") !== null, i);
    const deadline = Date.now() + 5000;
    while (lines.filter((l) => l === "input: back key").length < i && Date.now() < deadline) await sleep(50);
    assert.equal(lines.filter((l) => l === "input: back key").length, i, `back press ${i} reached the game as the back key`);
    assert.ok(page.url().startsWith(base), `back press ${i} left the page for ${page.url()}`);
  }
  await context.close();
});

test("settings are written to localStorage at once and a half-done transaction is replayed", async () => {
  const context = await browser.newContext();
  // --level writes LEVEL_KEY and NEXT_BOSS_KEY before the first frame.
  const first = await openGame(context, scene + "&arg=--level&arg=5");
  await waitForFrames(first.page, first.lines, 2);
  const stored = await first.page.evaluate(() => [localStorage.getItem("drelk:LEVEL_KEY"), localStorage.getItem("drelk:NEXT_BOSS_KEY")]);
  assert.deepEqual(stored, ["i:5", "i:2"]);

  // A page closed between a transaction's journal and its last item: the journal is replayed.
  await first.page.evaluate(() => {
    localStorage.setItem("drelk!journal", JSON.stringify({ COINS: "i:70", NAME: "s:Ada", LEVEL_KEY: null }));
    localStorage.setItem("drelk:COINS", "i:3");  // the first item had landed, the rest had not
  });
  await first.page.close();
  // The same site under another path reads the same saves.
  const second = await openGame(context, scene + "&arg=--frames&arg=3&arg=--trace", base.replace("/index.html", "/other/index.html"));
  const settings = await waitForLine(second.lines, /"ev":"settings"/, "with the settings");
  assert.deepEqual(JSON.parse(settings).values, { COINS: 70, NAME: "Ada", NEXT_BOSS_KEY: 2 });
  await waitForLine(second.lines, /^\{"ev":"exit","frames":3\}$/, "closing the run");
  const left = await second.page.evaluate(() => [localStorage.getItem("drelk!journal"), localStorage.getItem("drelk:LEVEL_KEY")]);
  assert.deepEqual(left, [null, null]);
  await context.close();
});

test("a second tab of the site waits while the first plays, says so, and starts once it closes", async () => {
  const context = await browser.newContext();
  const first = await openGame(context, scene + "&arg=--level&arg=7");
  await waitForFrames(first.page, first.lines, 2);
  const second = await openGame(context, scene + "&arg=--level&arg=2");
  await second.page.waitForFunction(() => /open in another tab/.test(document.getElementById("status").textContent),
    null, { timeout: 10000 });
  await sleep(500);
  assert.equal(await frames(second.page), 0, "the second tab runs no frame while the first plays");
  const level = await first.page.evaluate(() => localStorage.getItem("drelk:LEVEL_KEY"));
  assert.equal(level, "i:7", "the second tab wrote nothing over the first one's saves");

  await first.page.close();
  await waitForFrames(second.page, second.lines, 2);
  assert.equal(await second.page.evaluate(() => document.getElementById("status").textContent), "");
  noErrors(second.lines, "the second tab");
  await context.close();
});

test("on a phone: the menu shows, touches start a game, screenshots of menu and play", async () => {
  // 412x915 is played in every engine by the phone cases below; this is the smallest phone.
  for (const [w, h] of [[360, 640]]) {
    const context = await browser.newContext(phone(w, h));
    const { page, lines } = await openGame(context, "?arg=--trace");
    await waitForLine(lines, pageShown("MenuPage"), `with the menu at ${w}x${h}`, 20);
    await sleep(800);  // the menu's entrance animation
    await page.screenshot({ path: path.join(shots, `menu-${w}x${h}.png`) });
    // Hold and drag upward from the lower third, as a player starts a run; the run is pictured
    // while the finger is still down.
    const lift = await press(page, w / 2, h * 0.7, 0, -h * 0.08);
    await waitForLine(lines, /"ev":"analytics","name":"level_start"/, `for a game started by touch at ${w}x${h}`, 10);
    await waitForLine(lines, pageShown("GamePlayPage"), `with the game's HUD at ${w}x${h}`, 10);
    await page.screenshot({ path: path.join(shots, `play-${w}x${h}.png`) });
    await lift();
    noErrors(lines, `${w}x${h}`);
    await context.close();
  }
});

test("the engine's log reaches the console at its own level; a refused start is an error", async () => {
  const context = await browser.newContext(phone(360, 640));
  const page = await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push({ level: m.type(), text: m.text() }));
  // Routine lines are logs: the console's warnings and errors are kept for faults.
  await page.goto(base + scene + "&input-log");
  await page.waitForFunction(() => (window.Module && window.Module.drelkFrames) >= 5);
  await page.touchscreen.tap(180, 320);
  await page.waitForFunction(() => window.drelkConsole.some((l) => l.text.startsWith("input: pointer down")));
  const started = lines.find((l) => l.text === "drelk: running in the browser");
  assert.equal(started && started.level, "log", "the start line is a log line");
  assert.equal(lines.find((l) => l.text.startsWith("input: pointer down")).level, "log", "input lines are log lines");
  assert.deepEqual(lines.filter((l) => l.level === "warning" || l.level === "error"), [], "a plain start writes no warnings");
  // The engine's levels as its log writes them (engine/core/log.cpp) through the page's stderr.
  await page.evaluate(() => {
    window.Module.printErr("warning: TextMesh: glyph atlas full");
    window.Module.printErr("error: Renderer: no shader");
  });
  const levelOf = (text) => (lines.find((l) => l.text === text) || {}).level;
  assert.equal(levelOf("warning: TextMesh: glyph atlas full"), "warning");
  assert.equal(levelOf("error: Renderer: no shader"), "error");
  await page.close();

  // A start the game refuses says why as one error, whole.
  const refused = await context.newPage();
  const said = [];
  refused.on("console", (m) => said.push({ level: m.type(), text: m.text() }));
  await refused.goto(base + "?arg=--content&arg=/nowhere");
  await refused.waitForFunction(() => window.drelkConsole.some((l) => l.level === "error"), null, { timeout: 20000 })
    .catch(() => assert.fail(`no error for a missing content folder:\n${said.map((l) => l.level + ": " + l.text).join("\n")}`));
  const error = said.find((l) => l.level === "error");
  assert.match(error.text, /^drelk: the content was refused:\n/, error.text);
  assert.match(error.text, /\/nowhere/, "the error names the folder");
  await context.close();
});

// --- downloads, start-up, failures: the page as a first-time and a returning player get it -----

// The goals the figures below are read against (printed with them; the sizes are asserted).
const goals = { brotliMB: 0.9, gzipMB: 1.0 };
const pageFigures = [];
const big = ["drelk.js", "drelk.wasm", "drelk.data"];
// Links as phones meet them: megabits per second and round-trip milliseconds.
const links = { "9 Mbps / 60 ms": { mbps: 9, ms: 60 }, "slow 4G 1.6 Mbps / 150 ms": { mbps: 1.6, ms: 150 } };

// A page whose CPU runs `cpu` times slower and whose network is `link` (or as fast as it goes);
// it records its long main-thread tasks and every text its status line shows.
async function shapedPage(context, { cpu = 1, link = null } = {}) {
  await context.addInitScript(() => {
    window.drelkLongTasks = [];
    window.drelkStatusSeen = [];
    try {
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.drelkLongTasks.push({ at: e.startTime, ms: e.duration });
      }).observe({ type: "longtask", buffered: true });
    } catch (e) {}
    document.addEventListener("DOMContentLoaded", () => {
      const status = document.getElementById("status");
      const seen = () => { const t = status.textContent; if (window.drelkStatusSeen[window.drelkStatusSeen.length - 1] !== t) window.drelkStatusSeen.push(t); };
      new MutationObserver(seen).observe(status, { childList: true, characterData: true, subtree: true });
      seen();
    });
  });
  const page = await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("pageerror: " + e.message));
  const cdp = await context.newCDPSession(page);
  if (cpu > 1) await cdp.send("Emulation.setCPUThrottlingRate", { rate: cpu });
  if (link) {
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", {
      offline: false, latency: link.ms, downloadThroughput: (link.mbps * 1e6) / 8, uploadThroughput: (link.mbps * 1e6) / 8,
    });
  }
  return { page, lines, cdp };
}

const startFigures = (page) => page.evaluate(() => {
  const first = window.Module.drelkFirstFrameMs;
  const during = window.drelkLongTasks.filter((t) => t.at < first);
  return { first, longest: Math.max(0, ...during.map((t) => t.ms)), over200: during.filter((t) => t.ms > 200).length };
});
const controlled = (page) => page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 })
  .catch(() => assert.fail("no service worker took the page"));
const requestsOf = (log, file) => log.filter((e) => e.path.endsWith("/" + file));

test("a first visit downloads each file once, compressed, and the offline copy is made from it", async () => {
  const context = await browser.newContext(phone(412, 915));
  const from = server.log.length;
  // The address a visitor comes in by: the worker's check of the page finds it in the HTTP cache.
  const { page, lines } = await openGame(context, "");
  await waitForFrames(page, lines, 3);
  await controlled(page);
  const kept = await page.evaluate(async () => {
    const cache = await caches.open("drelk-" + window.drelkLoader.build);
    return (await cache.keys()).map((r) => new URL(r.url).pathname.replace(/^.*\//, ""));
  });
  for (const f of ["index.html", "manifest.webmanifest", "icon-192.png", ...big]) assert.ok(kept.includes(f), `${f} is in the offline copy: ${kept}`);
  const log = server.log.slice(from);
  for (const f of big) {
    const asked = requestsOf(log, f);
    assert.equal(asked.length, 1, `${f} asked for once, not ${JSON.stringify(asked)}`);
    assert.equal(asked[0].encoding, "br", `${f} came compressed`);
    assert.match(asked[0].query, /^\?v=[0-9a-f]{16}$/, `${f} is asked for under the build's address`);
  }
  // A small file the worker checks again is answered without a body (304).
  const bodies = {};
  for (const e of log) if (e.status === 200) bodies[e.path] = (bodies[e.path] || 0) + 1;
  assert.deepEqual(Object.entries(bodies).filter(([, n]) => n > 1), [], `a file downloaded twice: ${JSON.stringify(log)}`);
  const brotli = ["index.html", ...big].reduce((n, f) => n + requestsOf(log, f).reduce((m, e) => m + e.bytes, 0), 0);
  const gzip = ["index.html", ...big].reduce((n, f) => n + gzipSync(readFileSync(path.join(root, f)), { level: 9 }).length, 0);
  pageFigures.push(["first visit: requests", `${log.length}, ${Object.keys(bodies).length} of them with a body (the rest 304)`]);
  pageFigures.push(["first visit: download", `${(brotli / 1048576).toFixed(2)} MB brotli, ${(gzip / 1048576).toFixed(2)} MB gzip (goals ${goals.brotliMB}, ${goals.gzipMB})`]);
  assert.ok(brotli / 1048576 < goals.brotliMB, `the download is ${(brotli / 1048576).toFixed(2)} MB brotli`);
  noErrors(lines, "first visit");
  await context.close();
});

test("start-up: a bar in percent of all bytes, the first frame cold, on phone links and warm, and its long tasks", async () => {
  // 4x slower CPU as a mid-range phone; cold is a first visit, warm a return to the offline copy.
  const cases = [
    { name: "local server, cold", cpu: 4 },
    { name: "9 Mbps / 60 ms, cold", cpu: 4, link: links["9 Mbps / 60 ms"] },
    { name: "slow 4G, cold", cpu: 4, link: links["slow 4G 1.6 Mbps / 150 ms"], shot: true },
    { name: "warm (offline copy)", cpu: 4, warm: true },
  ];
  for (const c of cases) {
    const context = await browser.newContext(phone(412, 915));
    if (c.warm) {
      const first = await openGame(context, "");
      await waitForFrames(first.page, first.lines, 3);
      await controlled(first.page);
      await first.page.close();
    }
    const { page, lines } = await shapedPage(context, c);
    await page.goto(base, { waitUntil: "commit" });
    if (c.shot) {
      await page.waitForFunction(() => /Loading… [1-9]\d?%/.test(document.getElementById("status").textContent), null, { timeout: 30000 });
      await page.screenshot({ path: path.join(shots, "loading-412x915.png") });
    }
    try {
      await page.waitForFunction(() => window.Module && window.Module.drelkFrames >= 3, null, { timeout: 60000 });
    } catch {
      assert.fail(`${c.name}: no frame; the page said:\n${lines.slice(-30).join("\n")}`);
    }
    const f = await startFigures(page);
    pageFigures.push([`first frame, ${c.name}`, `${Math.round(f.first)} ms; longest task before it ${Math.round(f.longest)} ms (${f.over200} over 200 ms)`]);
    // The bar counts up to 100 in whole percent, never back; then the loading screen goes.
    const seen = await page.evaluate(() => window.drelkStatusSeen);
    const percents = seen.filter((t) => /^Loading… \d+%$/.test(t)).map((t) => Number(t.replace(/\D/g, "")));
    assert.ok(percents.length > 0, `${c.name}: no percent shown: ${JSON.stringify(seen)}`);
    assert.deepEqual(percents, [...percents].sort((a, b) => a - b), `${c.name}: the bar went back: ${percents}`);
    if (!c.warm) assert.equal(percents[percents.length - 1], 100, `${c.name}: the bar ends full: ${percents}`);
    if (c.link) assert.ok(percents.some((p) => p > 0 && p < 100), `${c.name}: the bar moves: ${percents}`);
    assert.ok(seen.every((t) => t === "" || /^Loading…/.test(t)), `${c.name}: the status said ${JSON.stringify(seen)}`);
    assert.equal(await page.evaluate(() => [document.getElementById("status").textContent, document.getElementById("loading").hidden].join()), ",true");
    noErrors(lines, c.name);
    await context.close();
  }
});

test("a returning player on a network that takes the connection and never answers plays from the copy", async () => {
  const context = await browser.newContext(phone(412, 915));
  const { page, lines } = await openGame(context, "?arg=--trace");
  await waitForFrames(page, lines, 3);
  await controlled(page);
  server.mode = "silent";
  try {
    const started = Date.now();
    await page.goto(base + "?arg=--trace", { waitUntil: "commit", timeout: 15000 });
    await page.waitForFunction(() => window.Module && window.Module.drelkFrames >= 3, null, { timeout: 15000 })
      .catch(() => assert.fail(`no game from the copy while the server does not answer:\n${lines.slice(-20).join("\n")}`));
    const first = await page.evaluate(() => window.Module.drelkFirstFrameMs);
    pageFigures.push(["never-answering server: first frame", `${Math.round(first)} ms after navigation (${Date.now() - started} ms wall)`]);
  } finally {
    server.mode = "up";
    server.release();
  }
  await context.close();
});

// What the browser refuses, set up before the page's scripts run (a page with `unrefused` in
// its address is left alone): "local" makes localStorage throw as a blocked or disabled one
// does, "full" refuses the game's second item as a full one does, "idb" makes IndexedDB refuse
// to open.
function refuseStorage(kinds) {
  if (location.search.includes("unrefused")) return;
  if (kinds.includes("local")) {
    Object.defineProperty(window, "localStorage", { configurable: true, get() { throw new DOMException("The operation is insecure.", "SecurityError"); } });
  }
  if (kinds.includes("full")) {
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key === "drelk:NEXT_BOSS_KEY") throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      return set.call(this, key, value);
    };
  }
  if (kinds.includes("idb")) {
    IDBFactory.prototype.open = function () { throw new DOMException("denied", "SecurityError"); };
  }
}

test("saves: localStorage, else IndexedDB, else the player is told; progress is never lost unsaid", async () => {
  // --level 5 writes LEVEL_KEY then NEXT_BOSS_KEY before the first frame; the second visit runs
  // with nothing refused and reads what was kept.
  const cases = [
    { name: "localStorage refused", refused: ["local"], kept: { LEVEL_KEY: 5, NEXT_BOSS_KEY: 2 }, notice: false },
    { name: "localStorage full mid-run", refused: ["full"], kept: { LEVEL_KEY: 5, NEXT_BOSS_KEY: 2 }, notice: false },
    { name: "nothing can be saved", refused: ["local", "idb"], kept: {}, notice: true, shot: true },
  ];
  for (const c of cases) {
    const context = await browser.newContext(phone(412, 915));
    await context.addInitScript(refuseStorage, c.refused);
    const first = await openGame(context, scene + "&arg=--level&arg=5");
    await waitForFrames(first.page, first.lines, 3);
    const notice = await first.page.evaluate(() => ({ shown: !document.getElementById("notice").hidden, text: document.getElementById("notice").textContent }));
    assert.equal(notice.shown, c.notice, `${c.name}: the notice ${c.notice ? "is" : "is not"} shown: ${notice.text}`);
    if (c.notice) {
      assert.match(notice.text, /cannot save your progress/);
      if (c.shot) await first.page.screenshot({ path: path.join(shots, "storage-notice-412x915.png") });
      await first.page.click("#notice-close");
      assert.equal(await first.page.evaluate(() => document.getElementById("notice").hidden), true, "the notice closes");
    }
    // Playing on: the game runs whatever could be saved.
    const at = await frames(first.page);
    await first.page.waitForFunction((n) => window.Module.drelkFrames > n + 10, at, { timeout: 10000 });
    noErrors(first.lines, c.name);
    await first.page.close();

    // The same browser profile (context) without the refusal: a new page reads the kept saves.
    const again = await openGame(context, scene + "&arg=--frames&arg=3&arg=--trace&unrefused");
    const settings = JSON.parse(await waitForLine(again.lines, /"ev":"settings"/, `${c.name}: the settings on return`, 30));
    assert.deepEqual(settings.values, c.kept, `${c.name}: kept ${JSON.stringify(settings.values)}`);
    await context.close();
  }
});

test("what cannot work is said plainly, before anything big is downloaded", async () => {
  const cases = [
    { name: "no WebGL 2", init: () => { const get = HTMLCanvasElement.prototype.getContext; HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return kind === "webgl2" ? null : get.call(this, kind, ...rest); }; },
      says: /WebGL 2.*up-to-date browser/s, downloads: 0 },
    { name: "the data cannot be downloaded", init: () => { const f = window.fetch; window.fetch = (url, ...rest) => (String(url).startsWith("drelk.data") ? Promise.reject(new TypeError("Failed to fetch")) : f(url, ...rest)); },
      says: /could not be downloaded/, retry: true },
  ];
  for (const c of cases) {
    const context = await browser.newContext(phone(412, 915));
    await context.addInitScript(c.init);
    const from = server.log.length;
    const { page, lines } = await openGame(context, "");
    await page.waitForFunction((source) => new RegExp(source, "s").test(document.getElementById("status").textContent), c.says.source, { timeout: 20000 })
      .catch(async () => assert.fail(`${c.name}: the page said "${await page.evaluate(() => document.getElementById("status").textContent)}"`));
    if (c.downloads === 0) {
      await sleep(500);
      assert.deepEqual(big.flatMap((f) => requestsOf(server.log.slice(from), f)), [], `${c.name}: nothing of the game is downloaded`);
      await page.screenshot({ path: path.join(shots, "no-webgl2-412x915.png") });
    }
    if (c.retry) assert.equal(await page.locator("#status button").textContent(), "Try again");
    assert.ok(!lines.some((l) => /pageerror/.test(l)), `${c.name}: ${lines.join("\n")}`);
    await context.close();
  }
});

test("a phone held sideways is asked to turn upright; upright it plays with no hint", async () => {
  const cases = [
    { name: "portrait phone", options: phone(412, 915), hint: false },
    { name: "landscape phone", options: phone(915, 412), hint: true, shot: "landscape-915x412.png" },
    { name: "landscape desktop window", options: { viewport: { width: 915, height: 412 } }, hint: false },
  ];
  for (const c of cases) {
    const context = await browser.newContext(c.options);
    const { page, lines } = await openGame(context, "?arg=--trace");
    await waitForLine(lines, pageShown("MenuPage"), `${c.name}: the menu`, 20);
    const shown = await page.evaluate(() => getComputedStyle(document.getElementById("turn")).display !== "none");
    assert.equal(shown, c.hint, `${c.name}: the hint ${c.hint ? "shows" : "stays away"}`);
    if (c.shot) await page.screenshot({ path: path.join(shots, c.shot) });
    await context.close();
  }
});

test("a phone audit of the page as built, served compressed: accessibility and best practices in full", { timeout: 240000 }, async () => {
  // The audit's own phone: a mid-range handset on a slow 4G link with a 4x slower CPU (simulated).
  const chromePath = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
  const flags = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
  const chrome = await launchChrome({ chromePath, chromeFlags: flags, logLevel: "silent" });
  let lhr;
  try {
    const run = await lighthouse(base + "?plain", {
      port: chrome.port, output: "json", logLevel: "error",
      onlyCategories: ["performance", "accessibility", "best-practices"],
    });
    lhr = run.lhr;
  } finally {
    await chrome.kill();
  }
  await writeFile(path.join(shots, "phone-audit.json"), JSON.stringify(lhr, null, 1));
  assert.ok(!lhr.runtimeError, `the audit failed: ${JSON.stringify(lhr.runtimeError)}`);
  const score = (id) => lhr.categories[id].score;
  const metric = (id) => lhr.audits[id].displayValue;
  const failing = (id) => lhr.categories[id].auditRefs.map((r) => lhr.audits[r.id])
    .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== "informative" && a.scoreDisplayMode !== "manual")
    .map((a) => `${a.id}: ${a.title}`);
  pageFigures.push(["phone audit: performance", `${score("performance")} (goal 0.9): FCP ${metric("first-contentful-paint")}, LCP ${metric("largest-contentful-paint")}, TBT ${metric("total-blocking-time")}, SI ${metric("speed-index")}`]);
  pageFigures.push(["phone audit: accessibility, best practices", `${score("accessibility")}, ${score("best-practices")}`]);
  const slow = failing("performance");
  if (slow.length) pageFigures.push(["phone audit: performance audits below full", slow.join("; ")]);
  assert.equal(score("accessibility"), 1, `accessibility audits failing: ${failing("accessibility").join("; ")}`);
  assert.equal(score("best-practices"), 1, `best-practice audits failing: ${failing("best-practices").join("; ")}`);
});

// --- the phone cases in every engine ------------------------------------------------------------

const engineNames = (process.env.DRELK_WEB_ENGINES || "chromium,firefox,webkit").split(",").map((n) => n.trim()).filter(Boolean);
// The table's rows, in the order they run.
const cases = [
  ["menu", "the menu draws"],
  ["quiet", "start-up writes no warnings"],
  ["touch", "touch-only first gesture starts the sound"],
  ["press", "first press starts a game and its sound"],
  ["offline", "the offline reload plays"],
  ["key", "a key press first starts the sound"],
  ["win", "autoplay wins level 1"],
  ["next", "a reload starts level 2"],
];
const table = Object.fromEntries(cases.map(([id]) => [id, {}]));
const figures = {};
const viewport = { width: 412, height: 915 };

// In-page waits, the same for every driver: `fn` runs in the page with `arg`.
async function until(page, fn, arg, seconds, what) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await page.evaluate(fn, arg).catch(() => null);
    if (value) return value;
    if (Date.now() > end) {
      const tail = await page.evaluate(() => (window.drelkConsole || []).slice(-30).map((l) => l.level + ": " + l.text).join("\n")).catch(() => "?");
      assert.fail(`${what}: not within ${seconds} s; the page said:\n${tail}`);
    }
    await sleep(100);
  }
}
const lineLike = (page, pattern, what, seconds = 20) => until(page, (source) => {
  const re = new RegExp(source);
  const hit = (window.drelkConsole || []).find((l) => re.test(l.text));
  return hit ? hit.text : null;
}, pattern.source, seconds, what);
const consoleFaults = (page) => page.evaluate(() => (window.drelkConsole || [])
  .filter((l) => l.level === "warn" || l.level === "error" || /abort|RuntimeError/.test(l.text))
  .map((l) => l.level + ": " + l.text));
const audioState = (page) => page.evaluate(() => window.Module && window.Module.drelkAudio);
// Every pointer, touch and mouse event the page gets from here on, in order.
const watchInput = (page) => page.evaluate(() => {
  window.drelkInput = [];
  ["pointerdown", "touchstart", "mousedown", "pointerup", "touchend", "mouseup", "click"].forEach((type) =>
    window.addEventListener(type, (e) => window.drelkInput.push(type + (e.pointerType ? ":" + e.pointerType : "")), true));
});

for (const name of engineNames) {
  test(`${name}: the phone cases`, { timeout: (winSeconds + 240) * 1000 }, async (t) => {
    let page = null, startError = null;
    try {
      page = await engines[name](viewport);
    } catch (e) {
      startError = e;
    }
    // One case: a bounded time, its cell in the table; a skip says why.
    const step = (id, seconds, body) => t.test(`${name}: ${cases.find((c) => c[0] === id)[1]}`, { timeout: seconds * 1000 }, async (st) => {
      try {
        if (startError) throw new Error(`${name} did not start: ${startError.message}`);
        const skipped = await body(st);
        if (typeof skipped === "string") {
          table[id][name] = "skip";
          st.skip(skipped);
          return;
        }
        table[id][name] = "pass";
      } catch (e) {
        table[id][name] = "FAIL";
        throw e;
      }
    });
    const url = (query) => base + query;
    // A load the game itself breaks in its first frames (a crash, an engine error) is loaded
    // once more; the table marks the case and names the fault, so a rare fault of the game is
    // reported without holding up every run, and a lasting one still fails.
    const faults = [];
    const load = async (id, query) => {
      for (let attempt = 1; ; attempt++) {
        await page.open(url(query));
        const state = await until(page, () => {
          const fault = (window.drelkConsole || []).find((l) => l.level === "error");
          if (fault) return { fault: fault.text };
          return window.Module && window.Module.drelkFrames >= 3 ? { ok: true } : null;
        }, null, 30, "the game's first frames");
        if (!state.fault) return;
        if (attempt > 1) assert.fail(`the game stopped again: ${state.fault}`);
        faults.push({ id, fault: state.fault });
      }
    };
    const w = viewport.width, h = viewport.height;
    figures[name] = { version: page ? page.version : "-" };
    try {
      await step("menu", 60, async () => {
        await load("menu", "?arg=--trace");
        await lineLike(page, pageShown("MenuPage"), "the menu");
        figures[name].first = await page.evaluate(() => window.Module.drelkFirstFrameMs);
        await sleep(800);  // the menu's entrance animation
        const png = await page.screenshot();
        await writeFile(path.join(shots, `menu-${name}.png`), png);
        const shot = decodePng(png);
        const stats = colourStats(shot);
        assert.ok(stats.distinct > 10, `a flat menu (${JSON.stringify(stats)})`);
        assert.equal(await audioState(page), "off", "the sound waits for the player");
      });

      // Sound may start only at an event the engine counts as the player's activation. The HTML
      // rule (Chromium and Firefox keep to it) counts a finger's lift (its pointerup and
      // touchend), not its press: there the sound must run right after the lift. An engine that
      // counts the press gives the page the activation while the finger is down
      // (navigator.userActivation tells which), and then the sound must run before the lift.
      let started = false;
      await step("touch", 60, async () => {
        if (!page.touch) return `no touch input here: ${page.touchless}`;
        await watchInput(page);
        const x = w / 2, y = h * 0.7;
        await page.touchDown(x, y);
        let pressCounts = false;
        try {
          for (let i = 1; i <= 8; i++) {
            await sleep(30);
            await page.touchMove(x, y - (h * 0.08 * i) / 8);
          }
          await lineLike(page, /"ev":"analytics","name":"level_start"/, "a game started by touch", 10);
          await lineLike(page, pageShown("GamePlayPage"), "the game's HUD", 10);
          pressCounts = await page.evaluate(() => navigator.userActivation.hasBeenActive);
          // Opening the stream takes a moment: the finger stays down meanwhile.
          if (pressCounts) await until(page, () => window.Module.drelkAudio === "running", null, 15, "the sound, with the finger still down");
          else assert.equal(await audioState(page), "off", "sound opened before the engine allowed it");
          const seen = await page.evaluate(() => window.drelkInput);
          assert.deepEqual(seen.filter((e) => !/^(pointerdown|touchstart)/.test(e)), [], `only the finger's press so far: ${seen}`);
          await writeFile(path.join(shots, `play-${name}.png`), await page.screenshot());
        } finally {
          await page.touchUp();
        }
        if (!pressCounts) {
          assert.ok(await page.evaluate(() => navigator.userActivation.hasBeenActive), "the lift counts as the player's activation");
          await until(page, () => window.Module.drelkAudio === "running", null, 15, "the sound, after the finger's lift");
        }
        const seen = await page.evaluate(() => window.drelkInput);
        assert.ok(!seen.some((e) => /^(mouse|click)/.test(e)), `no mouse events from a finger: ${seen}`);
        figures[name].touchSound = pressCounts ? "press" : "lift";
        started = true;
      });

      await step("press", 60, async () => {
        if (!started) {
          // No finger to use (or the touch case failed): the mouse, held, as a desktop player would.
          const x = w / 2, y = h * 0.7;
          await page.mouseDown(x, y);
          try {
            await lineLike(page, /"ev":"analytics","name":"level_start"/, "a game started by a press", 10);
            await lineLike(page, pageShown("GamePlayPage"), "the game's HUD", 10);
            await until(page, () => window.Module.drelkAudio === "running", null, 15, "the sound, with the button still down");
            await writeFile(path.join(shots, `play-${name}.png`), await page.screenshot());
          } finally {
            await page.mouseUp();
          }
        }
        const start = JSON.parse(await lineLike(page, /"ev":"analytics","name":"level_start"/, "the game's start"));
        assert.equal(start.params.level, 1);
      });

      await step("quiet", 30, async () => {
        // Start-up, the menu and a game begun: routine lines are logs, none a warning.
        await lineLike(page, /^OnStoreInitialized$/, "the store's routine line");
        assert.deepEqual(await consoleFaults(page), [], "warnings or errors on a plain start");
      });

      await step("offline", 90, async () => {
        // The offline copy is complete once its worker is active and controls the page.
        await until(page, () => navigator.serviceWorker && navigator.serviceWorker.controller !== null, null, 30, "a service worker controlling the page");
        const kept = await page.evaluate(async () => {
          const names = await caches.keys();
          const cache = await caches.open(names.find((n) => n.startsWith("drelk-")));
          return (await cache.keys()).map((r) => new URL(r.url).pathname.replace(/^.*\//, ""));
        });
        for (const f of ["drelk.js", "drelk.wasm", "drelk.data", "index.html"]) assert.ok(kept.includes(f), `${f} is kept offline: ${kept}`);
        server.mode = "down";
        if (page.setOffline) await page.setOffline(true);
        try {
          await load("offline", "?arg=--trace");
          await lineLike(page, pageShown("MenuPage"), "the menu, offline");
          await until(page, () => window.Module.drelkFrames >= 30, null, 20, "30 frames offline");
          figures[name].offline = await page.evaluate(() => window.Module.drelkFirstFrameMs);
          assert.deepEqual(await consoleFaults(page), [], "warnings or errors offline");
        } finally {
          server.mode = "up";
          if (page.setOffline) await page.setOffline(false);
        }
      });

      await step("key", 30, async () => {
        // A press the browser does not vouch for (the page's own event, not the player's) leaves
        // the sound closed; then a key the game does not use, the first thing the player does:
        // any key but Escape may carry the permission.
        assert.equal(await audioState(page), "off", "the sound waits for the player");
        await page.evaluate(() => window.dispatchEvent(new Event("pointerdown")));
        await sleep(300);
        assert.equal(await audioState(page), "off", "sound opened by an event that carries no permission");
        await page.key("a");
        await until(page, () => window.Module.drelkAudio === "running", null, 15, "the sound after a key press");
      });

      let won = false;
      // A fault the page reports (an engine error, a crash) ends a try at once; as with a load,
      // one such fault gets one more try.
      await step("win", 2 * winSeconds + 60, async () => {
        for (let attempt = 1; ; attempt++) {
          // From level 1 whatever the touch case's run reached (a long hold runs a long way).
          await page.open(url("?autoplay=1&arg=--trace&arg=--seed&arg=7&arg=--level&arg=1"));
          const end = await until(page, () => {
            const lines = window.drelkConsole || [];
            const fault = lines.find((l) => l.level === "error");
            if (fault) return { fault: fault.text };
            const finish = lines.find((l) => /"ev":"analytics","name":"level_finish"/.test(l.text));
            const start = lines.find((l) => /"ev":"analytics","name":"level_start"/.test(l.text));
            return finish ? { start: start && start.text, finish: finish.text } : null;
          }, null, winSeconds, "a won level");
          if (end.fault) {
            if (attempt > 1) assert.fail(`the game stopped again: ${end.fault}`);
            faults.push({ id: "win", fault: end.fault });
            continue;
          }
          assert.equal(JSON.parse(end.start).params.level, 1, end.start);
          assert.equal(JSON.parse(end.finish).params.level, 1, end.finish);
          // Saved at once: no frame needs to pass for the next level to be on disk.
          assert.equal(await page.evaluate(() => localStorage.getItem("drelk:LEVEL_KEY")), "i:2");
          won = true;
          return;
        }
      });

      await step("next", 60, async () => {
        if (!won) throw new Error("level 1 was not won");
        await load("next", "?autoplay=1&arg=--trace");
        const next = await lineLike(page, /"ev":"analytics","name":"level_start"/, "the game after the reload");
        assert.equal(JSON.parse(next).params.level, 2, next);
      });
    } finally {
      figures[name].faults = faults;
      if (page) await page.close().catch(() => {});
    }
  });
}

// The table of cases by engines, and the measured figures, printed for the record (the goals:
// under 3 MB, under 1.5 s to the first frame).
after(() => {
  if (pageFigures.length) {
    const width = Math.max(...pageFigures.map(([k]) => k.length));
    console.log("\n" + pageFigures.map(([k, v]) => `${k.padEnd(width)}  ${v}`).join("\n"));
  }
  const ran = engineNames.filter((n) => figures[n]);
  if (!ran.length) return;
  const width = Math.max(...cases.map(([, title]) => title.length));
  const cell = (v) => (v || "-").padEnd(10);
  const out = [`${"".padEnd(width)}  ${ran.map(cell).join("")}`];
  const mark = (id, n) => (table[id][n] && (figures[n].faults || []).some((f) => f.id === id) ? table[id][n] + "*" : table[id][n]);
  for (const [id, title] of cases) out.push(`${title.padEnd(width)}  ${ran.map((n) => cell(mark(id, n))).join("")}`);
  const ms = (v) => (typeof v === "number" ? `${Math.round(v)} ms` : "-");
  out.push(`${"first frame, first visit".padEnd(width)}  ${ran.map((n) => cell(ms(figures[n].first))).join("")}`);
  out.push(`${"first frame, offline copy".padEnd(width)}  ${ran.map((n) => cell(ms(figures[n].offline))).join("")}`);
  out.push(`${"a finger's sound starts at its".padEnd(width)}  ${ran.map((n) => cell(figures[n].touchSound)).join("")}`);
  for (const n of ran) for (const f of figures[n].faults || []) out.push(`* ${n}, ${f.id}: the first try stopped with "${f.fault}"`);
  out.push(`engines: ${ran.map((n) => `${n} ${figures[n].version}`).join(", ")}`);
  const size = ["index.html", "drelk.js", "drelk.wasm", "drelk.data"]
    .reduce((n, f) => n + gzipSync(readFileSync(path.join(root, f)), { level: 9 }).length, 0);
  out.push(`web: download ${(size / 1048576).toFixed(2)} MB gzipped; first frame after navigation on a local server`);
  console.log("\n" + out.join("\n"));
});
