// The web build served on 127.0.0.1 as a static host serves it: brotli or gzip as the browser
// accepts (compressed once per file), an ETag on every file so a browser or the service worker
// may check a file it holds (answered 304, no body), and the build's versioned files
// (drelk.wasm?v=<build>) kept by browsers for good. Every request is logged.
//
// console.js goes at the top of every page (the harness's pages take every argument from the
// address); a page asked for with `test-content` in its query also loads build/web-test's data
// package with the backends' test scene at /test-content; `plain` in the query serves the page
// exactly as built (an audit sees what a visitor gets). /other/... is the same build under
// another path of the site.
//
// `server.mode`: "up"; "down" (every connection is dropped, as a dead network drops it);
// "silent" (connections are taken and never answered, as a captive or broken network does).
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { readFileSync } from "node:fs";
import { createHash } from "node:crypto";
import { brotliCompressSync, gzipSync, constants } from "node:zlib";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".webmanifest": "application/manifest+json", ".png": "image/png",
};
const compressible = new Set([".html", ".js", ".wasm", ".data", ".webmanifest"]);

const tag = (body) => '"' + createHash("sha256").update(body).digest("hex").slice(0, 20) + '"';
const brotli = (body) => brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: body.length } });

export async function serve(root, extra) {
  const consoleKeeper = readFileSync(path.join(here, "console.js"), "utf8");
  const packed = new Map();  // file + encoding -> bytes
  const held = new Set();    // the sockets of a silent server
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, "http://x");
    const entry = { path: url.pathname, query: url.search, status: 0, bytes: 0, encoding: "" };
    state.log.push(entry);
    if (state.mode === "down") return req.socket.destroy();
    if (state.mode === "silent") {
      held.add(req.socket);
      req.socket.on("close", () => held.delete(req.socket));
      return;
    }
    const name = decodeURIComponent(url.pathname).replace(/^\/+/, "").replace(/^other\//, "") || "index.html";
    const dir = name.startsWith("test-content.") ? extra : root;
    const file = path.join(dir, name);
    if (!file.startsWith(dir)) return res.writeHead(403).end();
    let body;
    try {
      body = await readFile(file);
    } catch {
      entry.status = 404;
      return res.writeHead(404).end();
    }
    if (name === "index.html" && !url.searchParams.has("plain")) {
      // Every page this server hands out is the harness's own: it takes every argument from the
      // address (a visitor's page takes only the safe ones).
      let page = body.toString().replace("<head>", `<head>\n<script>${consoleKeeper}</script>\n<script>window.drelkHarness = true;</script>`);
      if (url.searchParams.has("test-content")) page = page.replace("</body>", '<script src="test-content.js"></script>\n</body>');
      body = Buffer.from(page);
    }
    const ext = path.extname(file);
    const etag = tag(body);
    const headers = {
      "Content-Type": types[ext] || "application/octet-stream", ETag: etag, Vary: "Accept-Encoding",
      "Cache-Control": url.searchParams.has("v") ? "public, max-age=31536000, immutable" : "no-cache",
    };
    if (req.headers["if-none-match"] === etag) {
      entry.status = 304;
      return res.writeHead(304, headers).end();
    }
    const accepts = String(req.headers["accept-encoding"] || "");
    const encoding = !compressible.has(ext) ? "" : /\bbr\b/.test(accepts) ? "br" : /\bgzip\b/.test(accepts) ? "gzip" : "";
    if (encoding) {
      const key = etag + encoding;
      if (!packed.has(key)) {
        packed.set(key, encoding === "br" ? brotli(body) : gzipSync(body, { level: 9 }));
      }
      body = packed.get(key);
      headers["Content-Encoding"] = encoding;
    }
    headers["Content-Length"] = body.length;
    entry.status = 200;
    entry.bytes = body.length;
    entry.encoding = encoding;
    res.writeHead(200, headers);
    res.end(body);
  });
  const state = {
    mode: "up",
    log: [],
    base: "",
    close() {
      for (const s of held) s.destroy();
      server.closeAllConnections();
      server.close();
    },
    // Ends what a silent server holds (the browser sees those connections drop).
    release() {
      for (const s of held) s.destroy();
      held.clear();
    },
  };
  // The build's big files are compressed before the first page, as a host stores them.
  for (const f of ["index.html", "drelk.js", "drelk.wasm", "drelk.data"]) {
    try {
      const body = readFileSync(path.join(root, f));
      const etag = tag(body);
      packed.set(etag + "br", brotli(body));
      packed.set(etag + "gzip", gzipSync(body, { level: 9 }));
    } catch {}
  }
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  state.base = `http://127.0.0.1:${server.address().port}/index.html`;
  return state;
}
