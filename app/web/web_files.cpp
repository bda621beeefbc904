/*
 * Copies a fixed list of files between the page's in-memory file system and an IndexedDB database.
 * StartRestore sets off asynchronous reads whose callbacks write the bytes into the file system
 * and move Module.drelkFiles on from "restoring", the state that Restoring polls. From
 * StartRestore until Restoring first returns false, Save does nothing, so half-restored files
 * cannot replace the kept ones. After that Save gives each changed file to the database handle the
 * restore left in Module.drelkFilesDb; without a handle the change is dropped.
 */
#include "app/web/web_files.h"

#include <emscripten.h>

#include <utility>

#include "platform/engine.h"

// The database: one object store "files", the key a file's path, the value its bytes.
// Module.drelkFiles: "restoring", then "restored" or "unavailable".
EM_JS(void, drelk_files_restore, (const char* pathsJson), {
    var wanted = JSON.parse(UTF8ToString(pathsJson));
    Module["drelkFiles"] = "restoring";
    var give_up = function(why) {
        // An error that comes after the restore has finished, or after Restoring has marked it
        // "late", changes nothing and logs nothing.
        if (Module["drelkFiles"] !== "restoring") return;
        Module["drelkFiles"] = "unavailable";
        console.warn("drelk: the browser keeps no files (" + why + "): the analytics log and the games file last for this visit only");
    };
    var db;
    try {
        if (!window.indexedDB) return give_up("no IndexedDB");
        var open = indexedDB.open("drelk-files", 1);
        // Runs only when the browser has no database at this version yet, so another object store
        // would need a higher version number in open.
        open.onupgradeneeded = function() { open.result.createObjectStore("files"); };
        open.onerror = function() { give_up(String(open.error)); };
        open.onblocked = function() { give_up("blocked by another tab"); };
        open.onsuccess = function() {
            db = open.result;
            Module["drelkFilesDb"] = db;
            var tx = db.transaction("files", "readonly"), store = tx.objectStore("files");
            var left = wanted.length;
            var done = function() { if (--left <= 0 && Module["drelkFiles"] === "restoring") Module["drelkFiles"] = "restored"; };
            // With no paths there is no request to call done, so the state is set here.
            if (left === 0) Module["drelkFiles"] = "restored";
            wanted.forEach(function(path) {
                var get = store.get(path);
                get.onsuccess = function() {
                    var bytes = get.result;
                    // Too late: the game started without them and writes its own now.
                    if (Module["drelkFiles"] !== "restoring") return;
                    // A path that was never saved gives undefined: no file is written, but the
                    // path still counts as done.
                    if (bytes instanceof Uint8Array || bytes instanceof ArrayBuffer) {
                        var dir = path.substring(0, path.lastIndexOf("/"));
                        // A failed write is caught so that done still runs; otherwise the count
                        // would stay above zero and start-up would wait out its whole limit.
                        try {
                            if (dir) FS.mkdirTree(dir);
                            FS.writeFile(path, new Uint8Array(bytes));
                        } catch (e) {
                            console.warn("drelk: cannot put back " + path + ": " + e);
                        }
                    }
                    done();
                };
                get.onerror = function() { done(); };
            });
            tx.onerror = function() { give_up(String(tx.error)); };
        };
    } catch (e) {
        give_up(String(e));
    }
});

EM_JS(int, drelk_files_state, (), {
    var s = Module["drelkFiles"];
    return s === "restoring" ? 0 : s === "restored" ? 1 : 2;
});

// Saves one file (bytes null: removes it). A refusal (storage full) is said once.
EM_JS(void, drelk_files_put, (const char* path, const char* bytes, int length, int remove), {
    var db = Module["drelkFilesDb"];
    if (!db) return;
    var p = UTF8ToString(path);
    var warn = function(e) {
        if (Module["drelkFilesWarned"]) return;
        Module["drelkFilesWarned"] = true;
        console.warn("drelk: the browser refused to keep " + p + " (" + e + ")");
    };
    try {
        var tx = db.transaction("files", "readwrite");
        var store = tx.objectStore("files");
        // The slice stores just the file's bytes. A view into HEAPU8 would make the browser clone
        // the whole module memory behind it.
        if (remove) store.delete(p);
        else store.put(HEAPU8.slice(bytes, bytes + length), p);
        // Running out of space can show up as an abort without a request error, so both events are
        // watched; the flag in warn keeps them to one log line.
        tx.onerror = function() { warn(tx.error); };
        tx.onabort = function() { warn(tx.error); };
    } catch (e) {
        warn(e);
    }
});

namespace drelk {

BrowserFiles::BrowserFiles(std::vector<std::string> paths) : kept_(std::move(paths)) {}

BrowserFiles::~BrowserFiles() = default;

void BrowserFiles::StartRestore() {
    std::string list = "[";
    for (const std::string& p : kept_.paths()) {
        // The list holds more than its bracket from the second path on: a and b become ["a","b"].
        if (list.size() > 1) list += ",";
        list += "\"" + p + "\"";  // the app's own paths: no quotes or backslashes in them
    }
    list += "]";
    startedMs_ = emscripten_get_now();
    restoring_ = true;
    drelk_files_restore(list.c_str());
}

bool BrowserFiles::Restoring(double maxWaitMs) {
    if (!restoring_) return false;
    const int state = drelk_files_state();
    if (state == 0 && emscripten_get_now() - startedMs_ < maxWaitMs) return true;
    if (state == 0) {
        // Read callbacks still to come check for "restoring", so this keeps them from overwriting
        // what the game writes from now on.
        EM_ASM({ Module["drelkFiles"] = "late"; });
        Debug::LogWarning("storage: the kept files did not come back in time; they start empty");
    }
    restoring_ = false;
    // What came back is what storage holds: nothing to save until it changes.
    kept_.TakeAsKept();
    return false;
}

void BrowserFiles::Save() {
    if (restoring_) return;
    for (const KeptFiles::Change& c : kept_.TakeChanges())
        drelk_files_put(c.path.c_str(), c.bytes.data(), static_cast<int>(c.bytes.size()), c.removed ? 1 : 0);
}

}  // namespace drelk
