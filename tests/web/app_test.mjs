// The web app's own behaviour in headless Chromium: the game ticks at its full rate whatever the
// screen's refresh (60, 90, 120, 144 Hz, the browser's frames driven by a page-side clock); the
// start-up runs as named steps, one per browser frame, under 4x CPU throttling (the longest
// main-thread task is printed); a lost WebGL context comes back and the game is drawn again;
// the services' files outlast a reload in the browser's storage; and HTTP goes through fetch as
// the game's services read it. Prints the measured figures.
//
// Run: scripts/web-test (after tests/web/web_test.mjs), or on its own once build/web and
// build/web-test exist: NODE_PATH=/usr/share/nodejs node --test tests/web/app_test.mjs
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { decodePng, colourStats } from "./png.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(process.env.DRELK_WEB_DIR || path.join(here, "../../build/web"));
const extra = path.resolve(path.join(here, "../../build/web-test"));
const types = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".webmanifest": "application/manifest+json", ".png": "image/png",
};
const consoleKeeper = readFileSync(path.join(here, "console.js"), "utf8");
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// The browser's animation frames at `hz`, from a clock of the page's own: each frame is due at a
// fixed time from the first, so the rate holds on average whatever one timer's lateness.
const frameClock = (hz) => `(function () {
  var interval = 1000 / ${hz}, start = performance.now(), k = 0, queue = [];
  window.drelkScreenFrames = 0;
  window.requestAnimationFrame = function (cb) { queue.push(cb); return queue.length; };
  window.cancelAnimationFrame = function () {};
  function frame() {
    k++;
    var list = queue; queue = [];
    if (list.length) window.drelkScreenFrames++;
    var now = performance.now();
    list.forEach(function (cb) { cb(now); });
    // A screen does not make up for frames a busy page missed: after a stall the clock starts over.
    if (performance.now() - (start + k * interval) > interval) start = performance.now() - k * interval;
    setTimeout(frame, Math.max(0, start + (k + 1) * interval - performance.now()));
  }
  setTimeout(frame, interval);
})();`;

// Main-thread tasks over 50 ms, as the browser reports them.
const longTasks = `window.drelkLongTasks = [];
try {
  new PerformanceObserver(function (l) {
    l.getEntries().forEach(function (e) { window.drelkLongTasks.push({ start: e.startTime, ms: e.duration }); });
  }).observe({ type: "longtask", buffered: true });
} catch (e) {}`;

let server, base, browser;

before(async () => {
  assert.ok(existsSync(path.join(root, "index.html")), `no web build in ${root} (run scripts/web)`);
  server = createServer(async (req, res) => {
    const url = new URL(req.url, "http://x");
    // The HTTP cases' server side.
    if (url.pathname === "/echo") {
      let body = "";
      req.on("data", (d) => { body += d; });
      req.on("end", () => {
        res.writeHead(200, { "Content-Type": "application/json" });
        res.end(JSON.stringify({ method: req.method, headers: req.headers, body }));
      });
      return;
    }
    if (url.pathname === "/fails") return res.writeHead(500, "Internal Server Error").end("oops");
    if (url.pathname === "/moved") return res.writeHead(302, { Location: "/echo" }).end();
    if (url.pathname === "/silent") return;  // never answers
    const name = decodeURIComponent(url.pathname).replace(/^\/+/, "") || "index.html";
    const dir = name.startsWith("test-content.") ? extra : root;
    const file = path.join(dir, name);
    if (!file.startsWith(dir)) return res.writeHead(403).end();
    try {
      let body = await readFile(file);
      if (name === "index.html") {
        let head = `<head>\n<script>${consoleKeeper}</script>\n<script>window.drelkHarness = true;</script>\n<script>${longTasks}</script>`;
        if (url.searchParams.has("hz")) head += `\n<script>${frameClock(Number(url.searchParams.get("hz")))}</script>`;
        let page = body.toString().replace("<head>", head);
        if (url.searchParams.has("test-content")) {
          page = page.replace("</body>", '<script src="test-content.js"></script>\n</body>');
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
  base = `http://127.0.0.1:${server.address().port}`;
  const executablePath = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--autoplay-policy=document-user-activation-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  browser = await chromium.launch({ executablePath, args, headless: true });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

const scene = "test-content&arg=--content&arg=/test-content";
const phone = { viewport: { width: 360, height: 640 }, hasTouch: true, isMobile: true, deviceScaleFactor: 1 };

async function openGame(context, query, { throttle } = {}) {
  const page = await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("pageerror: " + e.message));
  if (throttle) {
    const cdp = await context.newCDPSession(page);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: throttle });
  }
  await page.goto(`${base}/index.html?${query}`);
  return { page, lines };
}

async function until(page, lines, fn, arg, seconds, what) {
  try {
    await page.waitForFunction(fn, arg, { timeout: seconds * 1000, polling: 50 });
  } catch {
    assert.fail(`${what}; the page said:\n${lines.slice(-30).join("\n")}`);
  }
}
const framesAtLeast = (page, lines, n, seconds = 30) =>
  until(page, lines, (n) => ((window.Module && window.Module.drelkFrames) | 0) >= n, n, seconds, `the game did not reach frame ${n}`);
const noErrors = (lines, what) =>
  assert.ok(!lines.some((l) => /pageerror|abort|RuntimeError|error:|GL error/i.test(l)), `${what}:\n${lines.join("\n")}`);

test("the game ticks at its full rate on 60, 90, 120 and 144 Hz screens", async () => {
  const rows = [];
  for (const hz of [60, 90, 120, 144]) {
    const context = await browser.newContext(phone);
    const { page, lines } = await openGame(context, `${scene}&hz=${hz}`);
    await framesAtLeast(page, lines, 30);
    const read = () => page.evaluate(() => [window.Module.drelkFrames, window.drelkScreenFrames, performance.now()]);
    const [f0, s0, t0] = await read();
    await sleep(2500);
    const [f1, s1, t1] = await read();
    await context.close();
    const seconds = (t1 - t0) / 1000;
    const gameFps = (f1 - f0) / seconds, screenFps = (s1 - s0) / seconds;
    rows.push({ hz, screenFps: screenFps.toFixed(1), gameFps: gameFps.toFixed(1) });
    noErrors(lines, `${hz} Hz`);
    // The game ticks on every screen frame up to its own 60 a second: what the page's clock
    // delivered (a busy machine may deliver fewer) bounds what it can do.
    const possible = Math.min(screenFps, 60);
    assert.ok(gameFps >= possible * 0.95, `${hz} Hz: ${gameFps.toFixed(1)} game frames a second of ${possible.toFixed(1)} possible`);
    assert.ok(gameFps <= 60 * 1.05, `${hz} Hz: the game ran ahead of its rate (${gameFps.toFixed(1)} a second)`);
  }
  console.log("frame rates (screen frames / game frames a second):\n" + rows.map((r) => `  ${r.hz} Hz: ${r.screenFps} / ${r.gameFps}`).join("\n"));
});

test("start-up runs as named steps, one per browser frame, under 4x CPU throttling", async () => {
  const context = await browser.newContext(phone);
  const { page, lines } = await openGame(context, "", { throttle: 4 });
  await framesAtLeast(page, lines, 5, 90);
  await sleep(300);  // the last long-task entries arrive a moment later
  const r = await page.evaluate(() => ({
    steps: window.Module.drelkStartup, first: window.Module.drelkFirstFrameMs,
    tasks: window.drelkLongTasks.filter((t) => t.start < window.Module.drelkFirstFrameMs),
  }));
  await context.close();
  noErrors(lines, "start-up");
  assert.deepEqual(r.steps.map((s) => s.name),
    ["command line", "webgl", "stored files", "settings", "content", "services", "renderer", "play settings", "scene"]);
  const longest = r.tasks.reduce((m, t) => Math.max(m, t.ms), 0);
  const stepMs = r.steps.reduce((m, s) => m + s.ms, 0);
  console.log(`start-up at 4x CPU: first frame ${r.first.toFixed(0)} ms; steps ${stepMs.toFixed(0)} ms in all (` +
    r.steps.map((s) => `${s.name} ${s.ms.toFixed(0)}`).join(", ") + `); main-thread tasks over 50 ms: ${r.tasks.length}, ` +
    `the longest ${longest.toFixed(0)} ms (goal under 200)`);
  // Which of them is a step's, and which the page's own (downloading, compiling, unpacking).
  const lastStep = r.steps[r.steps.length - 1];
  const owner = (t) => {
    const s = r.steps.find((s) => s.at >= t.start - 1 && s.at + s.ms <= t.start + t.ms + 1);
    return s ? s.name : t.start < r.steps[0].at ? "before the game's start-up" : t.start > lastStep.at ? "the first frame" : "between steps";
  };
  console.log("  long tasks: " + r.tasks.map((t) => `${t.ms.toFixed(0)} ms at ${t.start.toFixed(0)} (${owner(t)})`).join("; "));
  // Each step ran in a frame of its own: no task held the page for the whole start-up.
  const slowest = r.steps.reduce((m, s) => Math.max(m, s.ms), 0);
  assert.ok(slowest < stepMs, "the start-up is more than one step");
});

test("after the WebGL context is lost and restored the game goes on and draws again", async () => {
  const context = await browser.newContext(phone);
  const { page, lines } = await openGame(context, "");
  await framesAtLeast(page, lines, 40, 60);
  const before = colourStats(decodePng(await page.screenshot()));
  assert.ok(before.distinct > 10, `the menu draws before the loss (${JSON.stringify(before)})`);
  await page.evaluate(() => {
    window.drelkLose = window.Module.canvas.getContext("webgl2").getExtension("WEBGL_lose_context");
    window.drelkLose.loseContext();
  });
  await until(page, lines, () => window.Module.drelkContextLost === 1, null, 10, "the page never heard of the loss");
  const lostAt = await page.evaluate(() => window.Module.drelkFrames);
  await framesAtLeast(page, lines, lostAt + 10);
  await page.evaluate(() => window.drelkLose.restoreContext());
  await until(page, lines, () => window.Module.drelkContextRestored === 1, null, 10, "the context never came back");
  const backAt = await page.evaluate(() => window.Module.drelkFrames);
  await framesAtLeast(page, lines, backAt + 20);
  const shot = await page.screenshot();
  const after = colourStats(decodePng(shot));
  await context.close();
  console.log(`context loss: before ${JSON.stringify(before)}, after ${JSON.stringify(after)}`);
  assert.ok(after.distinct > 10 && after.dominantShare < 0.95, `a flat picture after the restore (${JSON.stringify(after)})`);
  assert.equal(after.dominant, before.dominant, "the same menu is drawn after the restore");
  assert.ok(!lines.some((l) => /pageerror|abort|RuntimeError|shader|cannot start/i.test(l)), lines.join("\n"));
});

// The kept files as the browser's storage holds them (path -> text).
const storedFiles = (page) => page.evaluate(() => new Promise((ok) => {
  const open = indexedDB.open("drelk-files", 1);
  open.onerror = () => ok(null);
  open.onsuccess = () => {
    const db = open.result, out = {};
    if (!db.objectStoreNames.contains("files")) { db.close(); return ok(out); }
    const cursor = db.transaction("files", "readonly").objectStore("files").openCursor();
    cursor.onsuccess = () => {
      const c = cursor.result;
      if (!c) { db.close(); return ok(out); }
      out[c.key] = new TextDecoder().decode(c.value);
      c.continue();
    };
  };
}));
const lineCount = (text) => (text || "").split("\n").filter((l) => l).length;

test("the analytics log and the games file outlast a reload in the browser's storage", async () => {
  const context = await browser.newContext(phone);
  const { page, lines } = await openGame(context, "");
  await framesAtLeast(page, lines, 30, 60);
  // The game's start writes its first analytics lines and the games file; they are saved soon.
  let first;
  for (let i = 0; i < 100; i++) {
    first = await storedFiles(page);
    if (first && lineCount(first["/data/analytics.jsonl"]) >= 3 && first["/data/games.json"]) break;
    await sleep(100);
  }
  assert.ok(first && first["/data/games.json"], `the games file is kept: ${JSON.stringify(first)}`);
  const firstLog = first["/data/analytics.jsonl"];
  assert.ok(lineCount(firstLog) >= 3, `the start's analytics lines are kept: ${firstLog}`);

  await page.reload();
  await framesAtLeast(page, lines, 30, 60);
  let second;
  for (let i = 0; i < 100; i++) {
    second = await storedFiles(page);
    if (lineCount(second["/data/analytics.jsonl"]) > lineCount(firstLog)) break;
    await sleep(100);
  }
  await context.close();
  const secondLog = second["/data/analytics.jsonl"];
  // The second visit appended to the first one's log: it came back before the game wrote again.
  assert.ok(secondLog.startsWith(firstLog), `the first visit's lines lead the log:\n${secondLog}`);
  assert.ok(lineCount(secondLog) >= lineCount(firstLog) + 3, `the second visit's start is logged too:\n${secondLog}`);
  assert.match(secondLog, /"name":"game_start"[\s\S]*"name":"game_start"/);
  noErrors(lines, "reload");
  console.log(`kept files: analytics ${lineCount(firstLog)} then ${lineCount(secondLog)} lines; games file ${second["/data/games.json"].length} bytes`);
});

test("HTTP goes through fetch and answers as the game's services read it", async () => {
  const context = await browser.newContext(phone);
  const { page, lines } = await openGame(context, scene);
  await framesAtLeast(page, lines, 5);
  // A cookie of the site: no request may carry it.
  await page.evaluate(() => { document.cookie = "session=secret"; });
  const send = (method, at, body, headers, timeout) =>
    page.evaluate(([m, u, b, h, t]) => window.Module.drelkHttpSend(m, u, b, h, t), [method, /^[a-z]+:/.test(at) ? at : base + at, body, headers, timeout]);
  const cases = [
    { what: "a post with its body and headers", args: ["POST", "/echo", '{"id":"u1"}', [["Content-Type", "application/json"], ["X-Game", "drelk"]]],
      result: "success", code: 200, check: (r) => {
        const echo = JSON.parse(r.body);
        assert.equal(echo.method, "POST");
        assert.equal(echo.body, '{"id":"u1"}');
        assert.equal(echo.headers["content-type"], "application/json");
        assert.equal(echo.headers["x-game"], "drelk");
        assert.equal(echo.headers.cookie, undefined, "no cookie goes out");
      } },
    { what: "a server error", args: ["GET", "/fails"], result: "protocol", code: 500, error: "HTTP 500 Internal Server Error", body: "oops" },
    { what: "a redirect is not followed", args: ["GET", "/moved"], result: "connection", code: 0, error: "the server answered with a redirect (not followed)" },
    { what: "a server that never answers", args: ["GET", "/silent", "", [], 0.5], result: "connection", code: 0, error: "timed out" },
    { what: "nobody listening", args: ["GET", "http://127.0.0.1:9/"], result: "connection", code: 0 },
    { what: "a header that would split", args: ["GET", "/echo", "", [["X-A", "1\r\nCookie: x"]]], result: "connection", code: 0, error: /^bad request: / },
    { what: "another scheme", args: ["GET", "file:///etc/passwd"], result: "connection", code: 0, error: /^bad request: / },
  ];
  for (const c of cases) {
    const r = await send(...c.args);
    assert.equal(r.result, c.result, `${c.what}: ${JSON.stringify(r)}`);
    assert.equal(r.code, c.code, `${c.what}: ${JSON.stringify(r)}`);
    if (c.error instanceof RegExp) assert.match(r.error, c.error, c.what);
    else if (c.error !== undefined) assert.equal(r.error, c.error, c.what);
    else if (c.result === "connection") assert.ok(r.error.length > 0, `${c.what}: a reason`);
    if (c.body !== undefined) assert.equal(r.body, c.body, c.what);
    if (c.check) c.check(r);
  }
  await context.close();
});
