#include "app/web/settings_local_storage.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

// --- localStorage -----------------------------------------------------------------------------
// Items: "drelk:<key>" = "i:<int>" | "s:<text>"; "drelk!journal" = a JSON object of a
// transaction's changes, key -> item value or null (deleted).

// Replays a journal left by a page closed mid-transaction, then returns every key as a JSON
// object (malloc'd; the caller frees it).
EM_JS(char*, drelk_ls_load, (), {
    var P = "drelk:", J = "drelk!journal";
    var out = {};
    var page = Module["drelkStorage"];
    if (page && page.mode === "indexeddb") {
        out = page.items || {};
    } else if (page && page.mode === "none") {
    } else try {
        var ls = window.localStorage;
        var journal = ls.getItem(J);
        if (journal !== null) {
            var changes = JSON.parse(journal);
            for (var k in changes) {
                if (changes[k] === null) ls.removeItem(P + k);
                else ls.setItem(P + k, changes[k]);
            }
            ls.removeItem(J);
        }
        for (var i = 0; i < ls.length; i++) {
            var name = ls.key(i);
            if (name !== null && name.indexOf(P) === 0) out[name.substring(P.length)] = ls.getItem(name);
        }
    } catch (e) {
        console.warn("settings: localStorage cannot be read: " + e);
    }
    var text = JSON.stringify(out);
    var size = lengthBytesUTF8(text) + 1;
    var buffer = _malloc(size);
    stringToUTF8(text, buffer, size);
    return buffer;
});

// One item (value null: removed). False when the browser refuses (quota, storage disabled).
EM_JS(int, drelk_ls_set, (const char* key, const char* value), {
    try {
        if (value === 0) window.localStorage.removeItem("drelk:" + UTF8ToString(key));
        else window.localStorage.setItem("drelk:" + UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});

// A transaction's changes: journal first, then the items, then the journal goes. If applying
// fails half way, the items are put back and the journal removed, so nothing of it stays.
EM_JS(int, drelk_ls_commit, (const char* journal), {
    var P = "drelk:", J = "drelk!journal";
    var ls;
    var text = UTF8ToString(journal);
    var changes = JSON.parse(text);
    var before = {};
    try {
        ls = window.localStorage;
        ls.setItem(J, text);
    } catch (e) {
        return 0;
    }
    try {
        for (var k in changes) {
            before[k] = ls.getItem(P + k);
            if (changes[k] === null) ls.removeItem(P + k);
            else ls.setItem(P + k, changes[k]);
        }
        ls.removeItem(J);
        return 1;
    } catch (e) {
        try {
            for (var b in before) {
                if (before[b] === null) ls.removeItem(P + b);
                else ls.setItem(P + b, before[b]);
            }
            ls.removeItem(J);
        } catch (e2) {
        }
        return 0;
    }
});

// --- the page's other stores (index.html: Module.drelkStorage) -------------------------------
// The page decides before the game starts where the saves are: 0 localStorage, 1 IndexedDB,
// 2 nowhere (the page shows its notice). A page without that object is localStorage only.
EM_JS(int, drelk_store_mode, (), {
    var page = Module["drelkStorage"];
    if (!page) return 0;
    return page.mode === "indexeddb" ? 1 : page.mode === "none" ? 2 : 0;
});

// Changes (a JSON object, key -> item or null) to IndexedDB in one transaction; false when it
// cannot be written (the page then shows its notice).
EM_JS(int, drelk_idb_write, (const char* changes), {
    var page = Module["drelkStorage"];
    return page && page.write(JSON.parse(UTF8ToString(changes))) ? 1 : 0;
});

// localStorage refused: every item (a JSON object) moves to IndexedDB, which is the store from
// then on. False when IndexedDB cannot take them either.
EM_JS(int, drelk_idb_move, (const char* all), {
    var page = Module["drelkStorage"];
    return page && page.move(JSON.parse(UTF8ToString(all))) ? 1 : 0;
});

// Nothing can be saved: the page tells the player (the game goes on with what it has in memory).
EM_JS(void, drelk_storage_refused, (), {
    var page = Module["drelkStorage"];
    if (page) page.refused();
});

namespace drelk {

namespace {
using json = nlohmann::json;

std::string Encode(const SettingsStore::Value& v) {
    if (const int* i = std::get_if<int>(&v)) return "i:" + std::to_string(*i);
    return "s:" + std::get<std::string>(v);
}

// Invalid UTF-8 in a value must not abort the page (exceptions are off on the web).
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }
}  // namespace

LocalStorageSettingsStore::LocalStorageSettingsStore() {
    const int mode = drelk_store_mode();
    where_ = mode == 1 ? Where::IndexedDb : mode == 2 ? Where::Nowhere : Where::Local;
    char* text = drelk_ls_load();
    const json all = json::parse(text, nullptr, false);
    std::free(text);
    if (!all.is_object()) return;
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!it.value().is_string()) continue;
        const std::string v = it.value().get<std::string>();
        if (v.rfind("i:", 0) == 0) {
            char* end = nullptr;
            const long n = std::strtol(v.c_str() + 2, &end, 10);
            if (end && *end == '\0' && v.size() > 2) cache_.SetInt(it.key(), static_cast<int>(n));
        } else if (v.rfind("s:", 0) == 0) {
            cache_.SetString(it.key(), v.substr(2));
        }
    }
}

void LocalStorageSettingsStore::Refused() {
    where_ = Where::Nowhere;
    drelk_storage_refused();
    if (warned_) return;
    warned_ = true;
    Debug::LogWarning("settings: the browser refused to save (storage full or disabled): progress is kept for this visit only");
}

bool LocalStorageSettingsStore::MoveToIndexedDb() {
    json all = json::object();
    for (const Entry& e : cache_.All()) all[e.key] = Encode(e.value);
    if (drelk_idb_move(Dump(all).c_str()) == 0) {
        Refused();
        return false;
    }
    where_ = Where::IndexedDb;
    Debug::Log("settings: localStorage refused a write; the saves moved to IndexedDB");
    return true;
}

bool LocalStorageSettingsStore::Save(const json& changes) {
    switch (where_) {
        case Where::Local:
            // The memory copy already holds the changes: a refusal moves all of it.
            return drelk_ls_commit(Dump(changes).c_str()) != 0 || MoveToIndexedDb();
        case Where::IndexedDb:
            if (drelk_idb_write(Dump(changes).c_str()) != 0) return true;
            Refused();
            return false;
        case Where::Nowhere:
            break;
    }
    Refused();
    return false;
}

bool LocalStorageSettingsStore::Write(std::string_view key, const std::optional<Value>& value) {
    if (depth_ > 0) {
        if (std::find(staged_.begin(), staged_.end(), key) == staged_.end()) staged_.emplace_back(key);
        return true;
    }
    const std::string k(key);
    if (where_ == Where::Local) {
        const std::string v = value ? Encode(*value) : std::string();
        if (drelk_ls_set(k.c_str(), value ? v.c_str() : nullptr) != 0) return true;
        return MoveToIndexedDb();
    }
    json changes = json::object();
    changes[k] = value ? json(Encode(*value)) : json(nullptr);
    return Save(changes);
}

bool LocalStorageSettingsStore::SetInt(std::string_view key, int value) {
    cache_.SetInt(key, value);
    return Write(key, Value(value));
}

bool LocalStorageSettingsStore::SetString(std::string_view key, std::string_view value) {
    cache_.SetString(key, value);
    return Write(key, Value(std::string(value)));
}

bool LocalStorageSettingsStore::DeleteKey(std::string_view key) {
    cache_.DeleteKey(key);
    return Write(key, std::nullopt);
}

bool LocalStorageSettingsStore::Commit() {
    if (staged_.empty()) return true;
    json changes = json::object();
    for (const std::string& k : staged_) changes[k] = nullptr;
    for (const Entry& e : cache_.All())
        if (changes.contains(e.key)) changes[e.key] = Encode(e.value);
    return Save(changes);
}

bool LocalStorageSettingsStore::Transaction(const std::function<bool()>& writes) {
    if (!writes) return false;
    if (depth_ > 0) {  // joins the running one; the memory store keeps the undo
        ++depth_;
        const bool ok = cache_.Transaction(writes);
        --depth_;
        if (!ok) doomed_ = true;
        return ok;
    }
    staged_.clear();
    doomed_ = false;
    ++depth_;
    // The storage commit runs inside the memory transaction, so a refused commit rolls the
    // in-memory values back too.
    const bool ok = cache_.Transaction([&] {
        if (!writes() || doomed_) return false;
        return Commit();
    });
    --depth_;
    staged_.clear();
    return ok;
}

}  // namespace drelk
