// The web build in headless Chromium: the page loads the game, the canvas shows a drawn frame,
// a click and a tap reach the game's input and start the sound, and the settings live in localStorage (a
// transaction left half-done by a closed page is replayed on the next start).
//
// Run: scripts/web-test (builds, packages the test scene, then runs this). Uses the chromium on
// PATH; never downloads a browser. Serves build/web on 127.0.0.1 itself; a page asked for with
// `test-content` in its query also loads build/web-test/test-content.js, a data package with
// the backends' test scene (tests/app/backends/content) at /test-content.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { decodePng, colourStats } from "./png.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(process.env.DRELK_WEB_DIR || path.join(here, "../../build/web"));
const extra = path.resolve(path.join(here, "../../build/web-test"));
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };

let server, base, browser;

before(async () => {
  assert.ok(existsSync(path.join(root, "index.html")), `no web build in ${root} (run scripts/web)`);
  server = createServer(async (req, res) => {
    const url = new URL(req.url, "http://x");
    const name = decodeURIComponent(url.pathname).replace(/^\/+/, "") || "index.html";
    const dir = name.startsWith("test-content.") ? extra : root;
    const file = path.join(dir, name);
    if (!file.startsWith(dir)) return res.writeHead(403).end();
    try {
      let body = await readFile(file);
      if (name === "index.html" && url.searchParams.has("test-content")) {
        body = Buffer.from(body.toString().replace('<script async src="drelk.js">', '<script src="test-content.js"></script>\n<script async src="drelk.js">'));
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
    "--disable-component-update", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  browser = await chromium.launch({ executablePath, args, headless: true });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// A page of the game with its console collected; `query` is the URL's query string.
async function openGame(context, query) {
  const page = await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("pageerror: " + e.message));
  await page.goto(base + query);
  return { page, lines };
}

async function waitForLine(lines, match, what) {
  for (let i = 0; i < 200; i++) {
    const hit = lines.find((l) => match.test(l));
    if (hit) return hit;
    await new Promise((ok) => setTimeout(ok, 50));
  }
  assert.fail(`no console line ${what} (${match}); the page said:\n${lines.join("\n")}`);
}

async function waitForFrames(page, lines, n) {
  try {
    await page.waitForFunction((n) => (window.Module && window.Module.drelkFrames) >= n, n, { timeout: 20000 });
  } catch {
    assert.fail(`the game did not reach frame ${n}; the page said:\n${lines.join("\n")}`);
  }
}

const pixel = (shot, x, y) => [...shot.rgba.subarray((y * shot.width + x) * 4, (y * shot.width + x) * 4 + 4)];

test("the page runs the shipped game, and draws a scene on its portrait canvas", async () => {
  const cases = [
    { name: "the shipped content", query: "", viewport: { width: 360, height: 640 } },
    // A landscape browser window: the canvas is the 9:16 column of its height.
    { name: "the test scene", query: "?test-content&arg=--content&arg=/test-content", viewport: { width: 800, height: 450 } },
  ];
  for (const c of cases) {
    const context = await browser.newContext({ viewport: c.viewport });
    const { page, lines } = await openGame(context, c.query);
    await waitForFrames(page, lines, 20);
    assert.ok(!lines.some((l) => /pageerror|abort|RuntimeError|error:/.test(l)), `${c.name}:\n${lines.join("\n")}`);
    const [w, h] = await page.evaluate(() => window.Module.drelkCanvas);
    const box = await page.locator("#canvas").boundingBox();
    assert.ok(Math.abs(box.width / box.height - 9 / 16) < 0.01 && Math.abs(box.height - c.viewport.height) < 1,
      `${c.name}: the canvas fills the height at 9:16, not ${box.width}x${box.height}`);
    assert.ok(h > w, `${c.name}: a portrait drawing buffer, not ${w}x${h}`);
    if (c.query) {
      const shot = decodePng(await page.locator("#canvas").screenshot());
      const stats = colourStats(shot);
      assert.ok(stats.distinct > 10, `${c.name}: a flat canvas (${JSON.stringify(stats)})`);
      const sky = pixel(shot, shot.width >> 1, 2), ground = pixel(shot, shot.width >> 1, shot.height - 3);
      assert.ok(sky[2] > sky[1] && ground[1] > ground[0], `${c.name}: sky ${sky}, ground ${ground}`);
    }
    await context.close();
  }
});

test("a click and a tap reach the game's input at the right screen point", async () => {
  const cases = [
    { name: "mouse", options: { viewport: { width: 360, height: 640 } } },
    { name: "touch", options: { viewport: { width: 360, height: 640 }, hasTouch: true, isMobile: true } },
  ];
  for (const c of cases) {
    const context = await browser.newContext(c.options);
    const { page, lines } = await openGame(context, "?input-log");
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

test("settings are written to localStorage at once and a half-done transaction is replayed", async () => {
  const context = await browser.newContext();
  // --level writes LEVEL_KEY and NEXT_BOSS_KEY before the first frame.
  const first = await openGame(context, "?arg=--level&arg=5");
  await waitForFrames(first.page, first.lines, 2);
  const stored = await first.page.evaluate(() => [localStorage.getItem("drelk:LEVEL_KEY"), localStorage.getItem("drelk:NEXT_BOSS_KEY")]);
  assert.deepEqual(stored, ["i:5", "i:2"]);

  // A page closed between a transaction's journal and its last item: the journal is replayed.
  await first.page.evaluate(() => {
    localStorage.setItem("drelk!journal", JSON.stringify({ COINS: "i:70", NAME: "s:Ada", LEVEL_KEY: null }));
    localStorage.setItem("drelk:COINS", "i:3");  // the first item had landed, the rest had not
  });
  await first.page.close();
  const second = await openGame(context, "?arg=--frames&arg=3&arg=--trace");
  const settings = await waitForLine(second.lines, /"ev":"settings"/, "with the settings");
  assert.deepEqual(JSON.parse(settings).values, { COINS: 70, NAME: "Ada", NEXT_BOSS_KEY: 2 });
  await waitForLine(second.lines, /^\{"ev":"exit","frames":3\}$/, "closing the run");
  const left = await second.page.evaluate(() => [localStorage.getItem("drelk!journal"), localStorage.getItem("drelk:LEVEL_KEY")]);
  assert.deepEqual(left, [null, null]);
  await context.close();
});
