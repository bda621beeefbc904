// Put at the top of every page the test server sends: keeps what the page writes to the console
// with its level (log, info, warn, error) and its uncaught errors, in window.drelkConsole, so a
// test reads the same lines from every engine, whatever its driver can listen to.
(function () {
  "use strict";
  var lines = (window.drelkConsole = []);
  ["log", "info", "debug", "warn", "error"].forEach(function (level) {
    var write = console[level];
    console[level] = function () {
      lines.push({ level: level, text: Array.prototype.map.call(arguments, String).join(" ") });
      return write.apply(console, arguments);
    };
  });
  window.addEventListener("error", function (e) {
    // The top of the stack names the failing function (a wasm function's index in the build).
    var stack = e.error && e.error.stack ? String(e.error.stack).split("\n").slice(0, 4).join(" | ") : "";
    lines.push({ level: "error", text: "pageerror: " + (e.message || e.type) + (stack ? " [" + stack + "]" : "") });
  });
  window.addEventListener("unhandledrejection", function (e) {
    lines.push({ level: "error", text: "pageerror: " + (e.reason && e.reason.message ? e.reason.message : String(e.reason)) });
  });
})();
