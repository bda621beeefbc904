// The three browser engines phones run, each driven the way this machine can drive it, behind
// one small page interface so the phone cases are written once:
//   chromium: the system's chromium, headless, through Playwright (DevTools protocol);
//   firefox:  Debian's firefox-esr, headed under Xvfb (headless Firefox has no WebGL without a
//             GPU), through WebDriver BiDi (puppeteer-core; Debian has no geckodriver);
//   webkit:   WebKitGTK's MiniBrowser under Xvfb through WebKitWebDriver, plain W3C WebDriver
//             over HTTP.
// No browser is ever downloaded: each engine is the one the system has, or it is missing.
//
// A page: open(url), evaluate(fn, arg) (fn a function run in the page, arg JSON), waitFor(fn,
// arg, seconds, what), screenshot() -> PNG bytes, touch down / move / up, mouse down / up,
// key(k), close(). The console is read from the page itself (console.js, which the test server
// puts at the top of every page), so all three report the same lines with their levels.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createServer } from "node:net";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const which = (...names) => {
  for (const n of names) {
    try {
      return execFileSync("sh", ["-c", `command -v ${n}`]).toString().trim();
    } catch {}
  }
  return null;
};
const asRoot = process.getuid && process.getuid() === 0;

// --- what the headed engines share: a screen and a sound server ----------------------------------

let xvfb = null, pulse = null;
const scratch = [];

// One virtual screen for Firefox and WebKit (a phone-sized window fits with room to spare).
async function display() {
  if (xvfb) return xvfb.display;
  if (!which("Xvfb")) throw new Error("no Xvfb (scripts/setup installs xvfb)");
  const p = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1280x24", "-nolisten", "tcp"],
    { stdio: ["ignore", "ignore", "pipe", "pipe"] });
  const number = await new Promise((ok, fail) => {
    let out = "";
    p.stdio[3].on("data", (d) => { out += d; if (out.includes("\n")) ok(out.trim()); });
    p.on("exit", (code) => fail(new Error(`Xvfb stopped (${code})`)));
    setTimeout(() => fail(new Error("Xvfb did not start")), 10000);
  });
  xvfb = { process: p, display: ":" + number };
  return xvfb.display;
}

// A private sound server with a silent output: Firefox and WebKit open real audio streams, and on
// a machine with no sound card (CI) their audio contexts would never run. Started only here.
async function soundServer() {
  if (pulse) return pulse.server;
  if (!which("pulseaudio")) throw new Error("no pulseaudio (scripts/setup installs it)");
  const dir = mkdtempSync(path.join(tmpdir(), "drelk-pulse-"));
  scratch.push(dir);
  const socket = path.join(dir, "native");
  const p = spawn("pulseaudio", ["--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=false",
    "--disable-shm=true", `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    "--load=module-null-sink sink_name=drelk"],
  { stdio: "ignore", env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir } });
  for (let i = 0; i < 100 && !existsSync(socket); i++) await sleep(50);
  if (!existsSync(socket)) throw new Error("pulseaudio did not start");
  pulse = { process: p, server: "unix:" + socket };
  return pulse.server;
}

export function stopShared() {
  if (xvfb) xvfb.process.kill();
  if (pulse) pulse.process.kill();
  xvfb = pulse = null;
  for (const d of scratch.splice(0)) rmSync(d, { recursive: true, force: true });
}

// --- chromium -------------------------------------------------------------------------------------

async function chromium({ width, height }) {
  const { chromium } = require("playwright-core");
  const executablePath = which("chromium", "chromium-browser");
  if (!executablePath) throw new Error("no chromium on PATH");
  // The phones' rule for sound: an audio context waits for the player's activation (the flag's
  // other value, user-gesture-required, holds back media elements only).
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--autoplay-policy=document-user-activation-required"];
  if (asRoot) args.push("--no-sandbox");
  const browser = await chromium.launch({ executablePath, args, headless: true });
  const context = await browser.newContext({ viewport: { width, height }, hasTouch: true, isMobile: true, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  let finger = null;
  return {
    version: browser.version(),
    touch: true,
    open: (url) => page.goto(url),
    // Not Playwright's evaluate: that runs as a user gesture, which would hand the page the
    // player's permission for sound.
    evaluate: async (fn, arg) => {
      const r = await cdp.send("Runtime.evaluate", {
        expression: `(${fn.toString()})(${JSON.stringify(arg === undefined ? null : arg)})`,
        awaitPromise: true, returnByValue: true, userGesture: false,
      });
      if (r.exceptionDetails) throw new Error((r.exceptionDetails.exception && r.exceptionDetails.exception.description) || r.exceptionDetails.text);
      return r.result.value;
    },
    // The protocol's own capture: Playwright's screenshot also runs page scripts as gestures.
    screenshot: async () => Buffer.from((await cdp.send("Page.captureScreenshot", { format: "png" })).data, "base64"),
    // The browser's own touch events (DevTools protocol); Playwright's tap has no hold.
    touchDown: async (x, y) => {
      finger = { x, y };
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
    },
    touchMove: async (x, y) => {
      finger = { x, y };
      await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x, y, id: 1 }] });
    },
    touchUp: () => cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] }),
    mouseDown: async (x, y) => { await page.mouse.move(x, y); await page.mouse.down(); },
    mouseUp: () => page.mouse.up(),
    key: (k) => page.keyboard.press(k),
    setOffline: (off) => context.setOffline(off),
    close: () => browser.close(),
  };
}

// --- firefox --------------------------------------------------------------------------------------

async function firefox({ width, height }) {
  const executablePath = which("firefox-esr", "firefox");
  if (!executablePath) throw new Error("no firefox-esr on PATH (scripts/setup installs it)");
  const puppeteer = require("puppeteer-core");
  const env = { ...process.env, DISPLAY: await display(), PULSE_SERVER: await soundServer() };
  const browser = await puppeteer.launch({
    browser: "firefox", protocol: "webDriverBiDi", executablePath, headless: false, env,
    args: ["--no-remote"],
    extraPrefsFirefox: {
      // A phone: touch events on, as on any touch screen.
      "dom.w3c_touch_events.enabled": 1,
      // The shipped sound rule (audible autoplay blocked until the player acts), set plainly so
      // the case tests what players get whatever the automation profile says.
      "media.autoplay.default": 1,
      "media.autoplay.blocking_policy": 0,
    },
  });
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  return {
    version: await browser.version(),
    touch: true,
    open: (url) => page.goto(url),
    // Not puppeteer's evaluate: that runs with the player's activation, which would hand the
    // page the permission for sound. The same WebDriver BiDi call with the activation off.
    evaluate: async (fn, arg) => {
      const r = await page.mainFrame().browsingContext.defaultRealm.callFunction(
        `async (a) => { const v = await (${fn.toString()})(JSON.parse(a)); return JSON.stringify(v === undefined ? null : v); }`,
        true, { arguments: [{ type: "string", value: JSON.stringify(arg === undefined ? null : arg) }], resultOwnership: "none", userActivation: false });
      if (r.type === "exception") throw new Error(r.exceptionDetails.text);
      return JSON.parse(r.result.value);
    },
    screenshot: async () => Buffer.from(await page.screenshot()),
    touchDown: (x, y) => page.touchscreen.touchStart(x, y),
    touchMove: (x, y) => page.touchscreen.touchMove(x, y),
    touchUp: () => page.touchscreen.touchEnd(),
    mouseDown: async (x, y) => { await page.mouse.move(x, y); await page.mouse.down(); },
    mouseUp: () => page.mouse.up(),
    key: (k) => page.keyboard.press(k === "a" ? "KeyA" : k),
    close: () => browser.close(),
  };
}

// --- webkit ---------------------------------------------------------------------------------------

const miniBrowser = () => ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
  "/usr/libexec/webkit2gtk-4.1/MiniBrowser"].find((p) => existsSync(p));

async function webkit({ width, height }) {
  const driverPath = which("WebKitWebDriver");
  const binary = miniBrowser();
  if (!driverPath || !binary) throw new Error("no WebKitWebDriver / MiniBrowser (scripts/setup installs webkit2gtk-driver)");
  const env = { ...process.env, DISPLAY: await display(), PULSE_SERVER: await soundServer() };
  // A free port, taken and let go, for the driver (it says nothing on start-up).
  const port = await new Promise((ok) => {
    const probe = createServer().listen(0, "127.0.0.1", () => { const p = probe.address().port; probe.close(() => ok(p)); });
  });
  const driver = spawn(driverPath, [`--port=${port}`], { env, stdio: "ignore" });
  for (let i = 0; ; i++) {
    try {
      await fetch(`http://127.0.0.1:${port}/status`, { signal: AbortSignal.timeout(1000) });
      break;
    } catch {
      if (i > 100) { driver.kill(); throw new Error("WebKitWebDriver did not start"); }
      await sleep(100);
    }
  }
  const call = async (method, at, body) => {
    const r = await fetch(`http://127.0.0.1:${port}${at}`, {
      method, headers: { "Content-Type": "application/json" }, body: body ? JSON.stringify(body) : undefined,
      signal: AbortSignal.timeout(60000),
    });
    const answer = await r.json();
    if (r.status >= 400) throw new Error(`WebDriver ${at}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  let session;
  try {
    session = await call("POST", "/session", { capabilities: { alwaysMatch: {
      browserName: "MiniBrowser", "webkitgtk:browserOptions": { binary, args: ["--automation"] } } } });
  } catch (e) {
    driver.kill();
    throw e;
  }
  const s = (at) => `/session/${session.sessionId}${at}`;
  const run = (fn, arg) => call("POST", s("/execute/async"), {
    script: `const done = arguments[arguments.length - 1];
      Promise.resolve((${fn.toString()})(arguments[0])).then((v) => done({ ok: v === undefined ? null : v }), (e) => done({ error: String(e) }));`,
    args: [arg === undefined ? null : arg],
  }).then((r) => { if (r.error) throw new Error(r.error); return r.ok; });
  // The window is sized so the page inside it is the phone's (the window has a title bar);
  // MiniBrowser keeps a minimum width, so its page may come out a little wider (still portrait).
  const fit = async () => {
    let size;
    for (let i = 0; i < 3; i++) {
      size = await call("POST", s("/execute/sync"), { script: "return [innerWidth, innerHeight]", args: [] });
      if (size[0] === width && size[1] === height) break;
      const rect = await call("GET", s("/window/rect"));
      await call("POST", s("/window/rect"), { width: rect.width + width - size[0], height: rect.height + height - size[1] });
    }
    return call("POST", s("/execute/sync"), { script: "return [innerWidth, innerHeight]", args: [] });
  };
  await call("POST", s("/window/rect"), { width, height });
  await call("POST", s("/url"), { url: "about:blank" });
  const [innerW, innerH] = await fit();
  const pointer = (type, actions) => call("POST", s("/actions"), { actions: [{ type: "pointer", id: type, parameters: { pointerType: type }, actions }] });
  return {
    version: `WebKitGTK ${session.capabilities.browserVersion} (page ${innerW}x${innerH})`,
    // WebKitGTK's driver turns a touch pointer into mouse events, and the page has touch events
    // only with a touch screen, which Xvfb cannot provide.
    touch: false,
    touchless: "WebKitGTK's WebDriver turns touch input into mouse events and Xvfb has no touch screen",
    open: (url) => call("POST", s("/url"), { url }),
    evaluate: run,
    screenshot: async () => Buffer.from(await call("GET", s("/screenshot")), "base64"),
    mouseDown: (x, y) => pointer("mouse", [{ type: "pointerMove", x: Math.round(x), y: Math.round(y), duration: 0 }, { type: "pointerDown", button: 0 }]),
    mouseUp: () => pointer("mouse", [{ type: "pointerUp", button: 0 }]),
    key: (k) => call("POST", s("/actions"), { actions: [{ type: "key", id: "keys", actions: [{ type: "keyDown", value: k }, { type: "keyUp", value: k }] }] }),
    close: async () => {
      try { await call("DELETE", s("")); } finally { driver.kill(); }
    },
  };
}

export const engines = { chromium, firefox, webkit };
