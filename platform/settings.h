#pragma once
/// The persistent key-value settings store: ints and strings by key.
///
/// Promises:
///  - An absent key reads 0 (GetInt) or "" (GetString). A key holds one kind at a time: writing
///    an int replaces a string under the same key and the other way round; reading the other
///    kind gives 0 or "".
///  - Every write is durable when the call returns: a crash or power loss after that never loses
///    it and never corrupts the store. Inside `Transaction`, the writes land together when the
///    transaction returns true, or not at all.
///  - A write that cannot be made durable (full disk, read-only data dir, another program holding
///    the file) returns false, logs one clear line, and leaves the value readable for the rest of
///    the run (the game keeps running); a store that can try again later keeps trying
///    (`RetryPending`). No write waits for another writer: a frame never stalls on the store.
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace drelk {

class SettingsStore {
public:
    using Value = std::variant<int, std::string>;
    struct Entry {
        std::string key;
        Value value;
    };

    virtual ~SettingsStore() = default;

    virtual int GetInt(std::string_view key) const = 0;
    virtual std::string GetString(std::string_view key) const = 0;
    virtual bool HasKey(std::string_view key) const = 0;

    /// True once durable (or, inside a transaction, once staged).
    virtual bool SetInt(std::string_view key, int value) = 0;
    virtual bool SetString(std::string_view key, std::string_view value) = 0;
    virtual bool DeleteKey(std::string_view key) = 0;

    /// Runs `writes`; every Set/Delete made inside lands together. Returns false (and nothing of
    /// it is kept) when `writes` returns false or the commit fails. Nested calls join the outer one.
    virtual bool Transaction(const std::function<bool()>& writes) = 0;

    /// Every key with its value, sorted by key (for the trace's settings line).
    virtual std::vector<Entry> All() const = 0;

    /// Tries again to save writes that returned false because the storage was busy (another
    /// program held it); the app calls it once a frame. Stores that never keep a write waiting
    /// do nothing.
    virtual void RetryPending() {}
};

}  // namespace drelk
