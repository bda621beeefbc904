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
    try {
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
    if (warned_) return;
    warned_ = true;
    Debug::LogError("settings: the browser refused to save (storage full or disabled): progress is kept for this visit only");
}

bool LocalStorageSettingsStore::Write(std::string_view key, const std::optional<Value>& value) {
    if (depth_ > 0) {
        if (std::find(staged_.begin(), staged_.end(), key) == staged_.end()) staged_.emplace_back(key);
        return true;
    }
    const std::string k(key);
    const std::string v = value ? Encode(*value) : std::string();
    const bool ok = drelk_ls_set(k.c_str(), value ? v.c_str() : nullptr) != 0;
    if (!ok) Refused();
    return ok;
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
    const bool ok = drelk_ls_commit(Dump(changes).c_str()) != 0;
    if (!ok) Refused();
    return ok;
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
