/*
 * Keeps int and string settings in an ordered map and makes grouped writes all-or-nothing through
 * an undo log. Each change first calls RememberBefore, which must run while the map still holds
 * the old state. Transaction counts nesting in depth_, and nested calls share one log and one
 * doomed_ flag. Only the outermost call decides whether to drop the log or replay it.
 */
#include "engine/core/settings_memory.h"

#include <exception>
#include <string>
#include <variant>

#include "platform/engine/log.h"

namespace drelk {

namespace {

// Keeps the depth count right however the nested `writes` leaves (return or throw).
class DepthGuard {
public:
    // Holds a reference, so the counter must outlive the guard.
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

}  // namespace

int MemorySettingsStore::GetInt(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return 0;
    // get_if gives null when the key holds a string, so a value of the wrong type reads as 0, just
    // like an absent key; HasKey tells absence apart.
    const int* const value = std::get_if<int>(&it->second);
    return value ? *value : 0;
}

std::string MemorySettingsStore::GetString(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return {};
    const std::string* const value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string();
}

bool MemorySettingsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void MemorySettingsStore::RememberBefore(std::string_view key) {
    if (depth_ == 0) return;
    const auto it = values_.find(key);
    if (it == values_.end()) {
        undo_.emplace_back(std::string(key), std::nullopt);
    } else {
        undo_.emplace_back(it->first, it->second);
    }
}

bool MemorySettingsStore::SetInt(std::string_view key, int value) {
    RememberBefore(key);
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
    } else {
        // Assigning may also change the stored type: an int can replace a string under the same
        // key.
        it->second = value;
    }
    return true;
}

bool MemorySettingsStore::SetString(std::string_view key, std::string_view value) {
    RememberBefore(key);
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::string(value));
    } else {
        it->second = std::string(value);
    }
    return true;
}

bool MemorySettingsStore::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return true;  // already absent: nothing to remember or undo
    RememberBefore(key);
    // `it` is still valid here because RememberBefore only reads values_.
    values_.erase(it);
    return true;
}

bool MemorySettingsStore::Transaction(const std::function<bool()>& writes) {
    if (!writes) return false;

    if (depth_ > 0) {
        // Joins the running transaction; an exception goes on up to the outermost call, which owns
        // the rollback.
        const DepthGuard guard(depth_);
        const bool ok = writes();
        if (!ok) doomed_ = true;
        return ok;
    }

    undo_.clear();
    doomed_ = false;
    // Stays false if `writes` throws, so both catch branches lead to the rollback below.
    bool ok = false;
    {
        const DepthGuard guard(depth_);
        // Frame code calls this; a throwing `writes` must not take the frame down with it, and the
        // half-made changes must not stay behind.
        try {
            ok = writes();
        } catch (const std::exception& e) {
            Debug::LogError(std::string("settings: a transaction failed with an exception (") + e.what() +
                            "); none of its changes were kept");
        } catch (...) {
            Debug::LogError("settings: a transaction failed with an exception; none of its changes were kept");
        }
    }
    const bool commit = ok && !doomed_;
    if (!commit) {
        // If a key goes from 1 to 2 to 3, the log holds 1, then 2; walking backwards restores 2,
        // then 1. Going forwards would leave 2.
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
            if (it->second) {
                // The key may have been deleted since, so this must be able to insert as well as
                // overwrite.
                values_.insert_or_assign(it->first, std::move(*it->second));
            } else {
                // The key was absent before that change. For one added and then deleted, the newer
                // entry puts it back first and this one removes it again.
                values_.erase(it->first);
            }
        }
    }
    undo_.clear();
    doomed_ = false;
    return commit;
}

void MemorySettingsStore::Clear() {
    if (depth_ == 0) values_.clear();
}

std::vector<SettingsStore::Entry> MemorySettingsStore::All() const {
    std::vector<Entry> entries;
    entries.reserve(values_.size());
    // Map iteration already yields the keys in order, so no sort is needed.
    for (const auto& [key, value] : values_) entries.push_back(Entry{key, value});
    return entries;
}

}  // namespace drelk
