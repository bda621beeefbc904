#pragma once
// The web settings store: every key in the browser's localStorage under the prefix "drelk:"
// (the same for every page of the site, whatever its path), values kept as "i:<int>" or
// "s:<text>". Reads come from an in-memory copy; each write goes to localStorage at once.
// A transaction lands together through a journal: its changes are first saved as one item,
// then applied, then the journal is removed; a page closed in between has the journal
// replayed on its next start, so either all of a transaction's writes show or none do.
//
// Where localStorage refuses (full, switched off, blocked), the saves live in IndexedDB: the
// page (index.html, Module.drelkStorage) reads it before the game starts and says which store
// holds the saves; a write localStorage refuses moves every key there (one IndexedDB
// transaction, as is each later write or transaction). When neither can keep anything, the page
// shows the player a notice and the game goes on with its memory copy.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/settings_memory.h"
#include "platform/settings.h"

namespace drelk {

class LocalStorageSettingsStore final : public SettingsStore {
public:
    /// Loads every stored key (replaying an unfinished transaction first).
    LocalStorageSettingsStore();

    int GetInt(std::string_view key) const override { return cache_.GetInt(key); }
    std::string GetString(std::string_view key) const override { return cache_.GetString(key); }
    bool HasKey(std::string_view key) const override { return cache_.HasKey(key); }

    bool SetInt(std::string_view key, int value) override;
    bool SetString(std::string_view key, std::string_view value) override;
    bool DeleteKey(std::string_view key) override;
    bool Transaction(const std::function<bool()>& writes) override;
    std::vector<Entry> All() const override { return cache_.All(); }

private:
    // `value` (nullopt: removed) to storage at once, or staged inside a transaction.
    bool Write(std::string_view key, const std::optional<Value>& value);
    bool Commit();                     // the running transaction's keys, through the journal
    bool Save(const nlohmann::json& changes);  // key -> item or null, to the store in use
    bool MoveToIndexedDb();            // every key, after localStorage refused one
    void Refused();
    enum class Where { Local, IndexedDb, Nowhere };
    Where where_ = Where::Local;
    MemorySettingsStore cache_;
    std::vector<std::string> staged_;  // keys changed inside the running transaction
    int depth_ = 0;
    bool doomed_ = false;
    bool warned_ = false;
};

}  // namespace drelk
