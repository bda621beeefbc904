#pragma once
/// The settings store on disk: one SQLite file in the game's data dir, with every value also held
/// in memory so reads never touch the disk (the game reads settings every frame).
///
/// Units and ownership:
///  - Ints are 32-bit signed. Keys and string values are byte strings: any bytes, embedded zero
///    bytes included, stored and returned unchanged (they come from outside input, so they only
///    ever reach SQLite as bound parameters).
///  - The store owns its database connection and closes it in the destructor. One store per file:
///    a second store or process writing the same file is not seen by this one's cache.
///  - Not thread-safe: the engine calls it from the main thread only.
///
/// Promises:
///  - `dbPath` is a file path (UTF-8); SQLite keeps `<dbPath>-wal` and `<dbPath>-shm` beside it.
///  - `Open` always returns a working store; no file problem makes it fail or throw. It reads the
///    whole file once (SQLite's quick check; the store is a few pages) and then every row:
///     - a damaged file (not a database, or failing the quick check) is moved aside to
///       `<dbPath>.corrupt-<n>` (n = 1, 2, ...; never overwriting an earlier one; a `-wal` or
///       `-journal` still beside it moves along with the same name plus its suffix, so it is never
///       replayed into the fresh store), one warning line is logged, and a fresh empty store starts;
///     - a file that cannot be opened for writing (read-only data dir or file, no space, locked)
///       logs one warning line with the reason (finding it may briefly create `<dbPath>.probe`) and
///       gives a store that keeps values in memory for this run; whatever can still be read from
///       the file is loaded first, so earlier progress stays visible.
///  - Reads (`GetInt`, `GetString`, `HasKey`, `All`) come from memory: no disk I/O, no failure.
///  - A Set/Delete outside a transaction is one committed SQLite transaction in WAL mode with
///    synchronous=FULL: when it returns true the change has been synced to storage, so a crash or
///    power loss afterwards keeps it. Each costs one sync (milliseconds on phone flash): batch
///    related writes in one `Transaction`, which costs one sync for all of them. Inside a
///    transaction a Set/Delete returns true once staged.
///  - Writes never wait for another writer (another program holding the file's write lock): the
///    lock is tried once, without waiting, so a frame never stalls on it. Only the open waits a
///    little for a writer that is just finishing.
///  - A Set/Delete that cannot be made durable (the file is locked, the disk is full) returns
///    false, keeps the new value in memory and stays pending: every later write, `RetryPending`
///    (the app calls it once a frame) and the destructor try again to save every pending change,
///    all in one transaction, so changes made together land together, in the order made. One
///    warning line says the settings cannot be saved right now; another says when they are saved
///    again; further failures stay quiet in between, so a full disk does not flood the log. The
///    destructor waits a moment for a lock; what still cannot be saved then is named in one last
///    warning line.
///  - `Transaction` is BEGIN IMMEDIATE ... COMMIT: true means every write in it (and every change
///    still pending from before it) is durable; false (writes returned false, a nested call
///    returned false, writes threw, the file is locked, any write or the commit failed) means none
///    of its writes is kept, on disk or in memory; the caller decides whether to try again.
///    Nested calls join the outermost one. When the store cannot save at all (memory-only run), or
///    the transaction cannot be started, it returns false without calling `writes`.
///  - An existing file of 0 bytes holds no settings (an earlier run stopped before saving, or the
///    file was cut short): one warning line says the saved progress was not found there.
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/settings_memory.h"
#include "platform/settings.h"

struct sqlite3;
struct sqlite3_stmt;

namespace drelk {

class SqliteSettingsStore final : public SettingsStore {
public:
    /// Opens (or creates) the store at `dbPath`; see the promises above. Never returns null.
    static std::unique_ptr<SqliteSettingsStore> Open(const std::string& dbPath);

    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    int GetInt(std::string_view key) const override { return cache_.GetInt(key); }
    std::string GetString(std::string_view key) const override { return cache_.GetString(key); }
    bool HasKey(std::string_view key) const override { return cache_.HasKey(key); }

    bool SetInt(std::string_view key, int value) override;
    bool SetString(std::string_view key, std::string_view value) override;
    bool DeleteKey(std::string_view key) override;

    bool Transaction(const std::function<bool()>& writes) override;

    std::vector<Entry> All() const override { return cache_.All(); }

    /// Tries again to save the changes that did not land yet (see above). At once after a lock
    /// was met; after another failure (a full disk) at most once a second.
    void RetryPending() override;

    /// False when this run keeps values in memory only (the file could not be opened for writing).
    bool SavesToDisk() const { return db_ != nullptr; }
    /// How many changes are kept in memory waiting to be saved.
    std::size_t PendingCount() const { return pending_.size(); }

private:
    enum class OpenOutcome { Ok, Damaged, Unwritable };
    struct StatementDeleter {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

    explicit SqliteSettingsStore(std::string dbPath);

    OpenOutcome OpenForWriting(std::string& why);
    void CloseDatabase();
    // Memory-only run: loads what can still be read from the file, without writing anything.
    void LoadReadOnly();
    // Fills the cache from `db`; returns a SQLite result code.
    int LoadRows(sqlite3* db, std::string& why);
    // Runs one write statement whose bindings gave `bindRc`, inside the running transaction or as
    // its own; reports and returns false when it does not land.
    bool Persist(sqlite3_stmt* statement, int bindRc);
    // Logs the first failure of a run of failures; `kept` tells whether the change stays in memory.
    void ReportUnsaved(std::string_view why, bool kept);
    // Adds `key` to the pending changes and saves them all; true when that landed.
    bool Defer(std::string_view key);
    // Writes every pending change (inside the running SQLite transaction); a SQLite result code.
    int WritePending();
    // Saves every pending change in a transaction of its own; true when none is left.
    bool FlushPending();

    const std::string path_;
    sqlite3* db_ = nullptr;
    Statement upsert_;
    Statement erase_;
    Statement begin_;
    Statement commit_;
    Statement rollback_;
    MemorySettingsStore cache_;
    int depth_ = 0;
    bool doomed_ = false;           // a write or nested call inside the running transaction failed
    bool unsavedReported_ = false;  // the current run of failed writes has been logged
    // Keys whose value in the cache (or absence) has not reached the disk yet.
    std::set<std::string, std::less<>> pending_;
    bool lastFailureWasLock_ = false;
    std::chrono::steady_clock::time_point lastAttempt_{};
};

}  // namespace drelk
