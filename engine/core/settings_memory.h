#pragma once
/// The settings store held in memory only: the tests' store, and the value cache the on-disk
/// store reads from every frame.
///
/// Promises (the same as every SettingsStore, except that nothing outlives the object):
///  - Every Set/Delete succeeds and returns true; nothing is written anywhere.
///  - `Transaction`: the writes made inside land together when `writes` returns true. When it
///    returns false, when a nested call returned false, or when it throws, every value is put
///    back as it was before the outermost call and false is returned; an exception never leaves
///    the store (one log line says what happened). Reads inside the transaction see its writes.
///  - Nested calls join the outermost one: an inner call that returns false dooms the whole
///    transaction, even if the outer `writes` then returns true.
///  - `All()` is sorted by key bytes (unsigned), the same order `std::string` compares in.
/// Not thread-safe: the engine calls it from the main thread only.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/settings.h"

namespace drelk {

class MemorySettingsStore final : public SettingsStore {
public:
    MemorySettingsStore() = default;
    MemorySettingsStore(const MemorySettingsStore&) = delete;
    MemorySettingsStore& operator=(const MemorySettingsStore&) = delete;

    int GetInt(std::string_view key) const override;
    std::string GetString(std::string_view key) const override;
    bool HasKey(std::string_view key) const override;

    bool SetInt(std::string_view key, int value) override;
    bool SetString(std::string_view key, std::string_view value) override;
    bool DeleteKey(std::string_view key) override;

    bool Transaction(const std::function<bool()>& writes) override;

    std::vector<Entry> All() const override;

    /// The value under `key` with its kind, or nullptr when absent.
    const Value* Find(std::string_view key) const {
        const auto it = values_.find(key);
        return it == values_.end() ? nullptr : &it->second;
    }

    /// Forgets every key (the on-disk store starting over). Does nothing inside a transaction,
    /// where it could not be rolled back.
    void Clear();

private:
    // Remembers how `key` is right before a change inside a transaction, so rollback can put it
    // back. Outside a transaction it does nothing.
    void RememberBefore(std::string_view key);

    // std::less<> lets string_view keys look up without building a std::string per read.
    std::map<std::string, Value, std::less<>> values_;
    // The state each change of the running transaction replaced (nullopt: the key was absent), one
    // entry per change; rollback walks it backwards, so the oldest entry of a key wins.
    std::vector<std::pair<std::string, std::optional<Value>>> undo_;
    int depth_ = 0;
    bool doomed_ = false;  // a nested call returned false: the outermost one must roll back
};

}  // namespace drelk
