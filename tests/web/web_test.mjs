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
// Run: scripts/web-test (builds, packages the test scene, then runs this). Uses the browsers the
// system has; never downloads one. DRELK_WEB_ENGINES=chromium,firefox picks engines. Serves
// build/web on 127.0.0.1 itself, with console.js at the top of every page; a page asked for with
// `test-content` in its query also loads build/web-test/test-content.js, a data package with
// the backends' test scene (tests/app/backends/content) at /test-content.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { readFile, mkdir, writeFile } from "node:fs/promises";
import { existsSync, readFileSync } from "node:fs";
import { gzipSync } from "node:zlib";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { decodePng, colourStats } from "./png.mjs";
import { engines, stopShared } from "./engines.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(process.env.DRELK_WEB_DIR || path.join(here, "../../build/web"));
const extra = path.resolve(path.join(here, "../../build/web-test"));
const shots = path.resolve(path.join(here, "../../build/web-shots"));
const types = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".webmanifest": "application/manifest+json", ".png": "image/png",
};
// How long the built-in player may take to win level 1 (real seconds: the page runs in real time).
const winSeconds = Number(process.env.DRELK_WEB_WIN_SECONDS || 150);

let server, base, browser;
const consoleKeeper = readFileSync(path.join(here, "console.js"), "utf8");
// The network cut: every request is dropped as a dead connection would drop it.
let networkDown = false;

before(async () => {
  assert.ok(existsSync(path.join(root, "index.html")), `no web build in ${root} (run scripts/web)`);
  server = createServer(async (req, res) => {
    if (networkDown) return req.socket.destroy();
    const url = new URL(req.url, "http://x");
    // /other/... is the same build under another path of the site.
    const name = decodeURIComponent(url.pathname).replace(/^\/+/, "").replace(/^other\//, "") || "index.html";
    const dir = name.startsWith("test-content.") ? extra : root;
    const file = path.join(dir, name);
    if (!file.startsWith(dir)) return res.writeHead(403).end();
    try {
      let body = await readFile(file);
      if (name === "index.html") {
        // Every page this server hands out is the harness's own: it takes every argument from the
        // address (a visitor's page takes only the safe ones).
        let page = body.toString().replace("<head>", `<head>\n<script>${consoleKeeper}</script>\n<script>window.drelkHarness = true;</script>`);
        if (url.searchParams.has("test-content")) {
          page = page.replace('<script async src="drelk.js">', '<script src="test-content.js"></script>\n<script async src="drelk.js">');
        }
        body = Buffer.from(page);
      }
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-store" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  base = `http://127.0.0.1:${server.address().port}/index.html`;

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
        networkDown = true;
        if (page.setOffline) await page.setOffline(true);
        try {
          await load("offline", "?arg=--trace");
          await lineLike(page, pageShown("MenuPage"), "the menu, offline");
          await until(page, () => window.Module.drelkFrames >= 30, null, 20, "30 frames offline");
          figures[name].offline = await page.evaluate(() => window.Module.drelkFirstFrameMs);
          assert.deepEqual(await consoleFaults(page), [], "warnings or errors offline");
        } finally {
          networkDown = false;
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
