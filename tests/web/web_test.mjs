// The web build in headless Chromium, as a phone would run it: the page fills portrait phone
// screens and letterboxes wider ones; a click and a tap reach the game's input at the right point
// and start the sound; a hidden page runs no frames and its sound pauses and resumes; the
// browser's back is the game's back key; the settings live in localStorage (a transaction left
// half-done by a closed page is replayed) and belong to one tab at a time; touches start a game, the built-in player wins level 1
// and a reload keeps the level; after the first visit the game loads and plays with the network
// cut. Prints the download size and the time to the first frame, and writes screenshots of the
// menu and of play to build/web-shots/.
//
// Run: scripts/web-test (builds, packages the test scene, then runs this). Uses the chromium on
// PATH; never downloads a browser. Serves build/web on 127.0.0.1 itself; a page asked for with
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
      if (name === "index.html" && url.searchParams.has("test-content")) {
        // The harness's own pages take every argument from the address (a visitor's take only safe ones).
        body = Buffer.from(body.toString().replace('<script async src="drelk.js">', '<script>window.drelkHarness = true;</script>\n<script src="test-content.js"></script>\n<script async src="drelk.js">'));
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
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--autoplay-policy=user-gesture-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  browser = await chromium.launch({ executablePath, args, headless: true });
  await mkdir(shots, { recursive: true });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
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
    await waitForFrames(page, lines, 5);
    const box = await page.locator("#canvas").boundingBox();
    const [w, h] = await page.evaluate(() => window.Module.drelkCanvas);
    // A quarter in from the left, a quarter down from the top.
    const px = box.x + box.width / 4, py = box.y + box.height / 4;
    assert.equal(await page.evaluate(() => window.Module.drelkAudio), "off", "sound waits for the first tap");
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
  await waitForFrames(page, lines, 5);
  await page.touchscreen.tap(180, 320);
  await page.waitForFunction(() => window.Module.drelkAudio === "running", null, { timeout: 5000 });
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
  for (const [w, h] of [[360, 640], [412, 915]]) {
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

test("the built-in player wins level 1 and a reload starts level 2", { timeout: (winSeconds + 60) * 1000 }, async () => {
  const context = await browser.newContext(phone(412, 915));
  const { page, lines } = await openGame(context, "?autoplay=1&arg=--trace&arg=--seed&arg=7");
  const start = await waitForLine(lines, /"ev":"analytics","name":"level_start"/, "for the first game", 20);
  assert.equal(JSON.parse(start).params.level, 1);
  const finish = await waitForLine(lines, /"ev":"analytics","name":"level_finish"/, "for a won level", winSeconds);
  assert.equal(JSON.parse(finish).params.level, 1, finish);
  // Saved at once: no frame needs to pass for the next level to be on disk.
  assert.equal(await page.evaluate(() => localStorage.getItem("drelk:LEVEL_KEY")), "i:2");
  // Reloaded: the page goes first (a second tab beside it would wait for it to close).
  await page.close();
  const again = await openGame(context, "?autoplay=1&arg=--trace");
  const next = await waitForLine(again.lines, /"ev":"analytics","name":"level_start"/, "after the reload", 20);
  assert.equal(JSON.parse(next).params.level, 2, next);
  await context.close();
});

test("after the first visit the game loads and plays with the network cut", async (t) => {
  const context = await browser.newContext(phone(360, 640));
  const { page, lines } = await openGame(context, "?arg=--trace");
  await waitForFrames(page, lines, 3);
  const firstFrame = await page.evaluate(() => window.Module.drelkFirstFrameMs);
  // The offline copy is complete once its worker is active and controls the page.
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null, null, { timeout: 20000 })
    .catch(() => assert.fail("no service worker took the page"));
  const kept = await page.evaluate(async () => {
    const names = await caches.keys();
    const cache = await caches.open(names.find((n) => n.startsWith("drelk-")));
    return (await cache.keys()).map((r) => new URL(r.url).pathname.replace(/^.*\//, ""));
  });
  for (const f of ["drelk.js", "drelk.wasm", "drelk.data", "index.html"]) assert.ok(kept.includes(f), `${f} is kept offline: ${kept}`);

  networkDown = true;
  await context.setOffline(true);
  try {
    const warmLines = [];
    page.removeAllListeners("console");
    page.on("console", (m) => warmLines.push(m.text()));
    await page.reload();
    await waitForFrames(page, warmLines, 30);
    await waitForLine(warmLines, pageShown("MenuPage"), "with the menu, offline", 20);
    const warmFrame = await page.evaluate(() => window.Module.drelkFirstFrameMs);
    noErrors(warmLines, "offline");
    // Measured figures, printed for the record (the goals: under 3 MB, under 1.5 s).
    const size = ["index.html", "drelk.js", "drelk.wasm", "drelk.data"]
      .reduce((n, f) => n + gzipSync(readFileSync(path.join(root, f)), { level: 9 }).length, 0);
    const report = `web: download ${(size / 1048576).toFixed(2)} MB gzipped; first frame ${Math.round(firstFrame)} ms ` +
      `after navigation (first visit, local server), ${Math.round(warmFrame)} ms (offline copy)`;
    t.diagnostic(report);
    console.log(report);
  } finally {
    networkDown = false;
    await context.setOffline(false);
  }
  await context.close();
});
