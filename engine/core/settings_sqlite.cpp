#include "engine/core/settings_sqlite.h"

#include "engine/core/file_read.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/engine/log.h"

namespace drelk {

namespace {

// The `kind` column: which of ival / sval holds the value.
constexpr int kKindInt = 0;
constexpr int kKindString = 1;

// The open (before the first frame) rides out another connection's commit; writes during play
// never wait: a locked file leaves the change pending, retried on the next frame.
constexpr int kOpenBusyTimeoutMs = 200;
// At exit there is no frame to spoil: one last wait for a lock before pending changes are lost.
constexpr int kExitBusyTimeoutMs = 1000;
// After a failure other than a lock (a full disk), retrying every frame would only repeat it.
constexpr auto kRetryAfterFailure = std::chrono::seconds(1);

bool IsLock(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Keeps the depth count right however `writes` leaves (return or throw).
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string ErrorText(sqlite3* db, int rc) {
    if (db != nullptr && sqlite3_errcode(db) != SQLITE_OK) return sqlite3_errmsg(db);
    return sqlite3_errstr(rc);
}

// SQLite's "unable to open database file" does not tell a read-only data dir from a full one or a
// missing one, and its last system error is often that of a later fallback attempt. Trying to make
// a file beside the store, with one byte in it, gives the real reason; "" when that works. (A full
// disk still takes an empty file: only the byte finds it full.)
std::string WhyNoNewFile(const std::string& path) {
    const std::string probe = path + ".probe";
    errno = 0;
    std::FILE* const file = std::fopen(probe.c_str(), "wx");
    if (file == nullptr) return errno == 0 || errno == EEXIST ? "" : std::strerror(errno);
    errno = 0;
    const bool written = std::fputc('x', file) != EOF && std::fflush(file) == 0;
    const int writeErrno = errno;
    std::fclose(file);
    std::remove(probe.c_str());
    return written || writeErrno == 0 ? "" : std::strerror(writeErrno);
}

// Fixed SQL only (no outside input ever reaches this); `out` gets the first column of the first row.
int QueryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        const unsigned char* const text = sqlite3_column_text(statement, 0);
        out = text ? reinterpret_cast<const char*>(text) : "";
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        out.clear();
        rc = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return rc;
}

// SQLite's check reports one problem per line; a log line must stay one line, and short.
std::string OneLine(std::string text) {
    constexpr std::size_t kMaxLength = 160;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            line += "; ";
        } else {
            line += c;
        }
    }
    if (line.size() > kMaxLength) line = line.substr(0, kMaxLength) + "...";
    return line;
}

int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // A default string_view has no data pointer, which SQLite would bind as NULL rather than "".
    const char* const bytes = text.data() != nullptr ? text.data() : "";
    // SQLITE_STATIC: the caller's bytes outlive the step, and the binding is cleared right after.
    return sqlite3_bind_text64(statement, index, bytes, static_cast<sqlite3_uint64>(text.size()), SQLITE_STATIC,
                               SQLITE_UTF8);
}

// Runs a statement that returns no rows and leaves it ready for the next use.
int StepOnce(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc;
}

// `file:` URI that opens `path` as immutable: no lock, no -wal/-shm needed, so it can be read in
// a directory where nothing can be created. Every byte outside the unreserved set is escaped, so
// a '?' or '#' in the path cannot turn into URI parameters.
std::string ImmutableUri(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = path.starts_with('/') ? "file://" : "file:";
    for (const char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xf];
        }
    }
    uri += "?immutable=1";
    return uri;
}

// Moves a damaged store to `<path>.corrupt-<n>`, with the first n that names nothing yet, so an
// earlier damaged file is never overwritten (it is the player's only copy of that progress).
bool SetAside(const std::string& path, std::string& aside, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = path + ".corrupt-" + std::to_string(n);
        if (fs::exists(fs::symlink_status(candidate, ec)) || fs::exists(fs::symlink_status(candidate + "-wal", ec)) ||
            fs::exists(fs::symlink_status(candidate + "-journal", ec))) {
            continue;
        }
        // The journals go first: left beside the fresh store, SQLite would replay their pages into
        // it. If the move stops half way, the next start finds the damage again and retries.
        for (const char* const suffix : {"-wal", "-journal"}) {
            const std::string journal = path + suffix;
            if (!fs::exists(fs::symlink_status(journal, ec))) continue;
            fs::rename(journal, candidate + suffix, ec);
            if (ec) {
                why = "moving " + journal + ": " + ec.message();
                return false;
            }
        }
        fs::remove(path + "-shm", ec);  // only an index of the -wal, rebuilt on open; holds no data
        fs::rename(path, candidate, ec);
        if (ec) {
            why = "moving " + path + ": " + ec.message();
            return false;
        }
        aside = candidate;
        return true;
    }
    why = "too many earlier damaged copies beside it";
    return false;
}

}  // namespace

void SqliteSettingsStore::StatementDeleter::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

SqliteSettingsStore::SqliteSettingsStore(std::string dbPath) : path_(std::move(dbPath)) {}

SqliteSettingsStore::~SqliteSettingsStore() {
    if (db_ != nullptr && !pending_.empty() && depth_ == 0) {
        sqlite3_busy_timeout(db_, kExitBusyTimeoutMs);
        const std::size_t count = pending_.size();
        unsavedReported_ = true;  // only the final line below speaks now
        if (!FlushPending()) {
            Debug::LogWarning("settings: could not save " + std::to_string(count) + " changes to " + path_ +
                              " before closing; they are lost");
        }
    }
    CloseDatabase();
}

std::unique_ptr<SqliteSettingsStore> SqliteSettingsStore::Open(const std::string& dbPath) {
    std::unique_ptr<SqliteSettingsStore> store(new SqliteSettingsStore(dbPath));
    std::error_code sizeError;
    const bool wasEmpty = std::filesystem::is_regular_file(dbPath, sizeError) &&
                          std::filesystem::file_size(dbPath, sizeError) == 0 && !sizeError;
    std::string why;
    OpenOutcome outcome = store->OpenForWriting(why);
    // SQLite takes an empty file as an empty store; the player should hear that nothing was found
    // (a -wal beside it may still have held everything, so only when nothing was read at all).
    if (wasEmpty && outcome == OpenOutcome::Ok && store->cache_.All().empty()) {
        Debug::LogWarning("settings: " + dbPath + " is empty (0 bytes): no saved progress was found; starting fresh settings");
    }

    if (outcome == OpenOutcome::Damaged) {
        store->CloseDatabase();
        std::string aside;
        std::string moveWhy;
        if (!SetAside(dbPath, aside, moveWhy)) {
            // The damaged file stays where it is, so nothing is read from it and nothing is saved.
            Debug::LogWarning("settings: " + dbPath + " is damaged (" + why + ") and could not be moved aside (" +
                              moveWhy + "); settings are kept in memory for this run only");
            store->unsavedReported_ = true;
            return store;
        }
        Debug::LogWarning("settings: " + dbPath + " was damaged (" + why + "); moved it to " + aside +
                          " and started fresh settings");
        outcome = store->OpenForWriting(why);
    }

    if (outcome != OpenOutcome::Ok) {
        store->CloseDatabase();
        if (const std::string reason = WhyNoNewFile(dbPath); !reason.empty()) {
            why += "; the data dir takes no new file: " + reason;
        }
        store->LoadReadOnly();
        Debug::LogWarning("settings: cannot save to " + dbPath + " (" + why +
                          "); settings are kept in memory for this run only");
        // That line covers every write of the run; each failed write need not repeat it.
        store->unsavedReported_ = true;
    }
    return store;
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::OpenForWriting(std::string& why) {
    const auto fail = [&](int rc) {
        why = ErrorText(db_, rc);
        return IsDamage(rc) ? OpenOutcome::Damaged : OpenOutcome::Unwritable;
    };

    // SQLite's open() would wait forever on a FIFO with no writer.
    if (!IsRegularFileOrAbsent(path_)) {
        why = "it is not a regular file";
        return OpenOutcome::Unwritable;
    }
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kOpenBusyTimeoutMs);
    // SQLite quietly opens a file it may not write read-only; every write would then fail.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        why = "the file is read-only";
        return OpenOutcome::Unwritable;
    }

    // The first statement reads the header: a file that is not a database fails here.
    std::string mode;
    rc = QueryText(db_, "PRAGMA journal_mode=WAL", mode);
    if (rc != SQLITE_OK) return fail(rc);
    if (mode != "wal") {
        // SQLite keeps the old mode when it cannot make the -wal file; the durability promise is
        // made for WAL only.
        why = "could not switch to write-ahead logging (journal mode is " + mode + ")";
        return OpenOutcome::Unwritable;
    }
    // FULL syncs the log on every commit: an acknowledged write survives power loss, not only a
    // crash. fullfsync makes that sync reach the flash on systems whose plain fsync stops at the
    // drive cache (elsewhere it is ignored).
    // The size limit gives back the space of a big transaction's log once it is checkpointed.
    rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL; PRAGMA fullfsync=ON; PRAGMA journal_size_limit=1048576;",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);

    // The store is small, so checking every page once per start is cheap, and it finds damage a
    // plain read of the table passes over (a broken free list, which would fail the first write
    // needing a new page), before any write builds on it.
    std::string check;
    rc = QueryText(db_, "PRAGMA quick_check", check);
    if (rc != SQLITE_OK) return fail(rc);
    if (check != "ok") {
        why = "quick check: " + OneLine(check);
        return OpenOutcome::Damaged;
    }

    rc = sqlite3_exec(db_,
                      "CREATE TABLE IF NOT EXISTS settings("
                      "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ival INTEGER, sval TEXT"
                      ") WITHOUT ROWID",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);

    const auto prepare = [&](const char* sql, Statement& into) {
        sqlite3_stmt* statement = nullptr;
        const int prepared = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        into.reset(statement);
        return prepared;
    };
    for (const auto& [sql, into] : {
             std::pair<const char*, Statement*>{"INSERT OR REPLACE INTO settings(key, kind, ival, sval) "
                                                "VALUES(?1, ?2, ?3, ?4)",
                                                &upsert_},
             std::pair<const char*, Statement*>{"DELETE FROM settings WHERE key = ?1", &erase_},
             std::pair<const char*, Statement*>{"BEGIN IMMEDIATE", &begin_},
             std::pair<const char*, Statement*>{"COMMIT", &commit_},
             std::pair<const char*, Statement*>{"ROLLBACK", &rollback_},
         }) {
        rc = prepare(sql, *into);
        if (rc != SQLITE_OK) {
            why = ErrorText(db_, rc);
            // A table of another shape is not a store this game can use: set it aside like damage.
            return (IsDamage(rc) || (rc & 0xff) == SQLITE_ERROR) ? OpenOutcome::Damaged : OpenOutcome::Unwritable;
        }
    }

    rc = LoadRows(db_, why);
    if (rc != SQLITE_OK) return IsDamage(rc) ? OpenOutcome::Damaged : OpenOutcome::Unwritable;
    sqlite3_busy_timeout(db_, 0);
    return OpenOutcome::Ok;
}

int SqliteSettingsStore::LoadRows(sqlite3* db, std::string& why) {
    cache_.Clear();
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, kind, ival, sval FROM settings", -1, &raw, nullptr);
    const Statement select(raw);
    if (rc != SQLITE_OK) {
        why = ErrorText(db, rc);
        return rc;
    }
    int skipped = 0;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        // column_text before column_bytes: the byte count is of the text form.
        const unsigned char* const keyText = sqlite3_column_text(select.get(), 0);
        const std::string_view key(keyText ? reinterpret_cast<const char*>(keyText) : "",
                                   static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 0)));
        const int kind = sqlite3_column_int(select.get(), 1);
        if (kind == kKindInt) {
            const sqlite3_int64 value = sqlite3_column_int64(select.get(), 2);
            if (value < INT_MIN || value > INT_MAX) {
                ++skipped;
                continue;
            }
            cache_.SetInt(key, static_cast<int>(value));
        } else if (kind == kKindString) {
            const unsigned char* const text = sqlite3_column_text(select.get(), 3);
            cache_.SetString(key, std::string_view(text ? reinterpret_cast<const char*>(text) : "",
                                                   static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 3))));
        } else {
            ++skipped;
        }
    }
    if (rc != SQLITE_DONE) {
        why = ErrorText(db, rc);
        cache_.Clear();
        return rc;
    }
    if (skipped > 0) {
        // Rows this game never writes (hand-edited, or from a newer build): keep the rest.
        Debug::LogWarning("settings: ignored " + std::to_string(skipped) + " unreadable entries in " + path_);
    }
    return SQLITE_OK;
}

void SqliteSettingsStore::LoadReadOnly() {
    cache_.Clear();
    if (!IsRegularFileOrAbsent(path_)) return;  // nothing to read from a FIFO, only a wait
    // A plain read-only open replays a -wal left by a crash; the immutable one needs no -shm, so it
    // still works where the directory cannot take new files.
    const std::string immutable = ImmutableUri(path_);
    const std::pair<const char*, int> attempts[] = {
        {path_.c_str(), SQLITE_OPEN_READONLY},
        {immutable.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI},
    };
    for (const auto& [name, flags] : attempts) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(name, &db, flags, nullptr);
        std::string why;
        if (rc == SQLITE_OK) rc = LoadRows(db, why);
        sqlite3_close(db);
        if (rc == SQLITE_OK) return;
    }
    cache_.Clear();
}

void SqliteSettingsStore::CloseDatabase() {
    upsert_.reset();
    erase_.reset();
    begin_.reset();
    commit_.reset();
    rollback_.reset();
    // Every statement is finalized above, so close cannot be refused; the last close also
    // checkpoints the -wal into the main file.
    sqlite3_close(db_);
    db_ = nullptr;
    cache_.Clear();
}

void SqliteSettingsStore::ReportUnsaved(std::string_view why, bool kept) {
    if (unsavedReported_) return;
    unsavedReported_ = true;
    Debug::LogWarning("settings: could not save to " + path_ + " (" + std::string(why) + "); " +
                      (kept ? "the change is kept and saved as soon as the file can be written again"
                            : "none of the grouped changes were kept"));
}

int SqliteSettingsStore::WritePending() {
    for (const std::string& key : pending_) {
        int rc = SQLITE_OK;
        sqlite3_stmt* statement = nullptr;
        const Value* const value = cache_.Find(key);
        if (value == nullptr) {
            statement = erase_.get();
            rc = BindText(statement, 1, key);
        } else if (const int* const number = std::get_if<int>(value)) {
            statement = upsert_.get();
            rc = BindText(statement, 1, key);
            if (rc == SQLITE_OK) rc = sqlite3_bind_int(statement, 2, kKindInt);
            if (rc == SQLITE_OK) rc = sqlite3_bind_int(statement, 3, *number);
            if (rc == SQLITE_OK) rc = sqlite3_bind_null(statement, 4);
        } else {
            statement = upsert_.get();
            rc = BindText(statement, 1, key);
            if (rc == SQLITE_OK) rc = sqlite3_bind_int(statement, 2, kKindString);
            if (rc == SQLITE_OK) rc = sqlite3_bind_null(statement, 3);
            if (rc == SQLITE_OK) rc = BindText(statement, 4, std::get<std::string>(*value));
        }
        if (rc == SQLITE_OK) rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (rc != SQLITE_DONE) return rc;
    }
    return SQLITE_OK;
}

bool SqliteSettingsStore::FlushPending() {
    if (pending_.empty()) return true;
    if (db_ == nullptr || depth_ > 0) return false;
    lastAttempt_ = std::chrono::steady_clock::now();
    int rc = StepOnce(begin_.get());
    if (rc == SQLITE_DONE) {
        rc = WritePending();
        if (rc == SQLITE_OK) rc = StepOnce(commit_.get());
    }
    if (rc == SQLITE_DONE) {
        pending_.clear();
        if (unsavedReported_) Debug::LogWarning("settings: saved to " + path_ + " again");
        unsavedReported_ = false;
        lastFailureWasLock_ = false;
        return true;
    }
    const std::string why = ErrorText(db_, rc);
    if (sqlite3_get_autocommit(db_) == 0) StepOnce(rollback_.get());
    lastFailureWasLock_ = IsLock(rc);
    ReportUnsaved(why, true);
    return false;
}

void SqliteSettingsStore::RetryPending() {
    if (pending_.empty() || db_ == nullptr || depth_ > 0) return;
    if (!lastFailureWasLock_ && std::chrono::steady_clock::now() - lastAttempt_ < kRetryAfterFailure) return;
    FlushPending();
}

bool SqliteSettingsStore::Persist(sqlite3_stmt* statement, int bindRc) {
    if (depth_ > 0 && doomed_) {
        // An earlier write of this transaction failed and SQLite may have ended the transaction
        // already: a further statement would commit on its own, so nothing more goes to the disk.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return false;
    }
    const int rc = bindRc == SQLITE_OK ? sqlite3_step(statement) : bindRc;
    const std::string why = rc == SQLITE_DONE ? std::string() : ErrorText(db_, rc);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc == SQLITE_DONE) {
        // Inside a transaction nothing is durable yet; only a commit ends a run of failures.
        if (depth_ == 0) unsavedReported_ = false;
        return true;
    }
    if (depth_ > 0) {
        doomed_ = true;
        ReportUnsaved(why, false);
    } else {
        ReportUnsaved(why, true);
    }
    return false;
}

bool SqliteSettingsStore::SetInt(std::string_view key, int value) {
    cache_.SetInt(key, value);  // readable for the run even if the disk refuses it
    if (db_ == nullptr) return false;
    if (depth_ == 0) return Defer(key);
    sqlite3_stmt* const statement = upsert_.get();
    int rc = BindText(statement, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(statement, 2, kKindInt);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(statement, 3, value);
    if (rc == SQLITE_OK) rc = sqlite3_bind_null(statement, 4);
    return Persist(statement, rc);
}

bool SqliteSettingsStore::SetString(std::string_view key, std::string_view value) {
    cache_.SetString(key, value);
    if (db_ == nullptr) return false;
    if (depth_ == 0) return Defer(key);
    sqlite3_stmt* const statement = upsert_.get();
    int rc = BindText(statement, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(statement, 2, kKindString);
    if (rc == SQLITE_OK) rc = sqlite3_bind_null(statement, 3);
    if (rc == SQLITE_OK) rc = BindText(statement, 4, value);
    return Persist(statement, rc);
}

bool SqliteSettingsStore::DeleteKey(std::string_view key) {
    cache_.DeleteKey(key);
    if (db_ == nullptr) return false;
    if (depth_ == 0) return Defer(key);
    sqlite3_stmt* const statement = erase_.get();
    return Persist(statement, BindText(statement, 1, key));
}

bool SqliteSettingsStore::Defer(std::string_view key) {
    // Outside a transaction every change goes through the pending set, so one that follows a
    // change still waiting for the disk lands with it, never before it.
    pending_.emplace(key);
    return FlushPending();
}

bool SqliteSettingsStore::Transaction(const std::function<bool()>& writes) {
    if (!writes) return false;

    if (depth_ > 0) {
        // Joins the running transaction: its writes already go into the open SQLite transaction and
        // the cache's staged changes; a false here dooms the outermost call.
        const DepthGuard guard(depth_);
        const bool ok = writes();
        if (!ok) doomed_ = true;
        return ok;
    }

    if (db_ == nullptr) return false;  // the open already logged that nothing can be saved this run
    const int began = StepOnce(begin_.get());
    if (began != SQLITE_DONE) {
        if (IsLock(began)) lastFailureWasLock_ = true;
        ReportUnsaved(ErrorText(db_, began), false);
        return false;
    }

    doomed_ = false;
    bool committed = false;
    // The cache's own transaction stages the writes in memory and puts them back unless this
    // lambda returns true, which it does only once COMMIT has made them durable. If `writes`
    // throws, the cache catches it, logs it and rolls back; the guard keeps depth_ right.
    const bool ok = cache_.Transaction([&] {
        bool staged = false;
        {
            const DepthGuard guard(depth_);
            // Changes still waiting for the disk go first, so they land with (and before) these.
            const int rc = WritePending();
            if (rc != SQLITE_OK) {
                doomed_ = true;
                ReportUnsaved(ErrorText(db_, rc), false);
                return false;
            }
            staged = writes();
        }
        if (!staged || doomed_) return false;
        const int rc = StepOnce(commit_.get());
        if (rc != SQLITE_DONE) {
            ReportUnsaved(ErrorText(db_, rc), false);
            return false;
        }
        committed = true;
        return true;
    });
    // After some I/O errors SQLite has already rolled back by itself; a ROLLBACK then would fail.
    if (!committed && sqlite3_get_autocommit(db_) == 0) StepOnce(rollback_.get());
    doomed_ = false;
    if (committed) {
        pending_.clear();
        if (unsavedReported_) Debug::LogWarning("settings: saved to " + path_ + " again");
        unsavedReported_ = false;
        lastFailureWasLock_ = false;
    } else if (IsLock(began)) {
        lastFailureWasLock_ = true;
    }
    return ok && committed;
}

}  // namespace drelk
