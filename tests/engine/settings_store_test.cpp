// The settings store: the shared promises against both backends, then what only the on-disk store
// promises: acknowledged writes survive a killed process, damage is set aside, and a data dir that
// cannot be written keeps the game running on values held in memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/settings_memory.h"
#include "engine/core/settings_sqlite.h"
#include "platform/engine/log.h"

namespace drelk {
namespace {

using Value = SettingsStore::Value;
using Snapshot = std::vector<std::pair<std::string, Value>>;

// ---------------------------------------------------------------------------------------------
// Helpers

class TempDir {
public:
    TempDir() {
        const char* const base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/drelk-settings-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

Snapshot Snap(const SettingsStore& store) {
    Snapshot snapshot;
    for (const SettingsStore::Entry& entry : store.All()) snapshot.emplace_back(entry.key, entry.value);
    return snapshot;
}

Snapshot Snap(const std::map<std::string, Value>& values) { return {values.begin(), values.end()}; }

// Short printable form: keys and values here hold zero bytes and kilobytes of filler.
std::string ShowBytes(std::string_view bytes) {
    std::ostringstream out;
    out << '"';
    for (std::size_t i = 0; i < bytes.size() && i < 48; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out << bytes[i];
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            out << "\\x" << kHex[c >> 4] << kHex[c & 0xf];
        }
    }
    out << (bytes.size() > 48 ? "\"...(" + std::to_string(bytes.size()) + " bytes)" : "\"");
    return out.str();
}

std::string ShowValue(const Value& value) {
    if (const int* const i = std::get_if<int>(&value)) return "int " + std::to_string(*i);
    return "string " + ShowBytes(std::get<std::string>(value));
}

// "" when equal, else the first difference in words (whole snapshots are too big to print).
std::string Difference(const Snapshot& expected, const Snapshot& actual) {
    for (std::size_t i = 0; i < expected.size() || i < actual.size(); ++i) {
        if (i >= actual.size()) return "missing key " + ShowBytes(expected[i].first);
        if (i >= expected.size()) return "unexpected key " + ShowBytes(actual[i].first);
        if (expected[i].first != actual[i].first) {
            return "at entry " + std::to_string(i) + ": expected key " + ShowBytes(expected[i].first) + ", found " +
                   ShowBytes(actual[i].first);
        }
        if (expected[i].second != actual[i].second) {
            return "key " + ShowBytes(expected[i].first) + ": expected " + ShowValue(expected[i].second) + ", found " +
                   ShowValue(actual[i].second);
        }
    }
    return "";
}

bool Apply(SettingsStore& store, const std::string& key, const Value& value) {
    if (const int* const i = std::get_if<int>(&value)) return store.SetInt(key, *i);
    return store.SetString(key, std::get<std::string>(value));
}

// Log lines of the current test that name `needle` (the tests clear the ring first).
int LinesMentioning(std::string_view needle) {
    int count = 0;
    for (const LogLine& line : LogRing::Lines()) {
        if (line.text.find(needle) != std::string::npos) ++count;
    }
    return count;
}

// SQLite's own full check of a store file, through a connection of its own.
std::string IntegrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK) {
            result = sqlite3_step(statement) == SQLITE_ROW
                         ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                         : sqlite3_errmsg(db);
        } else {
            result = sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Deterministic noise: every run damages files the same way.
std::string Noise(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// The promises every backend keeps

struct MemoryBackend {
    std::unique_ptr<SettingsStore> Open() { return std::make_unique<MemorySettingsStore>(); }
    // Nothing outlives the object, so "after a restart" is the same object.
    void Restart(std::unique_ptr<SettingsStore>&) {}
};

struct SqliteBackend {
    TempDir dir;
    std::unique_ptr<SettingsStore> Open() { return SqliteSettingsStore::Open(dir.File("settings.db")); }
    void Restart(std::unique_ptr<SettingsStore>& store) {
        store.reset();
        store = Open();
    }
};

template <class Backend>
class SettingsStoreContract : public ::testing::Test {
protected:
    void SetUp() override { LogRing::Clear(); }

    // What the next start reads must be exactly what this run reads: the disk holds every change
    // that was acknowledged and none that was rolled back.
    void ExpectSameAfterRestart() {
        const Snapshot before = Snap(*store_);
        backend_.Restart(store_);
        EXPECT_EQ(Difference(before, Snap(*store_)), "") << "after a restart";
    }
    // The store of the moment: a restart replaces the object, so tests never hold on to it.
    SettingsStore& store() { return *store_; }

private:
    Backend backend_;
    std::unique_ptr<SettingsStore> store_ = backend_.Open();
};

struct BackendNames {
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, MemoryBackend> ? "Memory" : "Sqlite";
    }
};
using Backends = ::testing::Types<MemoryBackend, SqliteBackend>;
TYPED_TEST_SUITE(SettingsStoreContract, Backends, BackendNames);

// Every key shape goes from absent through the edge values of each kind and back to absent; then
// every other key is left holding a value, and All() must list exactly those, sorted by key bytes.
TYPED_TEST(SettingsStoreContract, KeysHoldOneKindAtATimeAndListSorted) {
    const auto store = [this]() -> SettingsStore& { return this->store(); };
    const std::vector<std::string> keys = {
        "volume",
        "",
        "with space",
        "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87-\xc3\xbc",  // UTF-8, sorts after ASCII
        "Volume",                                    // differs from "volume" in case only
        "'); DROP TABLE settings; --",
        std::string("a\0b", 3),  // must not collapse onto "a"
        "a",
        "%s?#\\",
        std::string(300, 'k'),
        "\xff\xfe not UTF-8",
    };
    const std::vector<int> ints = {0, 1, -1, INT_MIN, INT_MAX};
    const std::string allBytes = [] {  // zero bytes and bytes that are not UTF-8
        std::string bytes;
        for (int i = 0; i < 4096; ++i) bytes += static_cast<char>(i % 256);
        return bytes;
    }();
    const std::vector<std::string> strings = {"", "x", std::string("a\0b", 3), "'; DELETE FROM settings; --",
                                              allBytes};

    for (const std::string& key : keys) {
        SCOPED_TRACE("key " + ShowBytes(key));
        EXPECT_FALSE(store().HasKey(key));
        EXPECT_EQ(store().GetInt(key), 0);
        EXPECT_EQ(store().GetString(key), "");
        for (const int value : ints) {
            ASSERT_TRUE(store().SetInt(key, value));
            EXPECT_TRUE(store().HasKey(key));  // even for 0: present is not the same as zero
            EXPECT_EQ(store().GetInt(key), value);
            EXPECT_EQ(store().GetString(key), "") << "an int reads as no string";
        }
        for (const std::string& value : strings) {
            ASSERT_TRUE(store().SetString(key, value));
            EXPECT_TRUE(store().HasKey(key));
            EXPECT_TRUE(store().GetString(key) == value)
                << ShowBytes(store().GetString(key)) << " != " << ShowBytes(value);
            EXPECT_EQ(store().GetInt(key), 0) << "a string reads as no int";
        }
        ASSERT_TRUE(store().DeleteKey(key));
        EXPECT_FALSE(store().HasKey(key));
        EXPECT_EQ(store().GetString(key), "");
        EXPECT_TRUE(store().DeleteKey(key)) << "deleting an absent key is not a failure";
    }

    // Leave every other key holding something, alternating kinds, written in table order (which
    // is not sorted) so All() has to sort.
    std::map<std::string, Value> expected;
    for (std::size_t i = 0; i < keys.size(); i += 2) {
        const Value value = i % 4 == 0 ? Value(static_cast<int>(i) - 3) : Value(strings[i % strings.size()]);
        ASSERT_TRUE(Apply(store(), keys[i], value));
        expected[keys[i]] = value;
    }
    ASSERT_TRUE(store().SetInt("volume", 7));
    ASSERT_TRUE(store().SetString("volume", "loud"));  // the last kind written is the one kept
    expected["volume"] = std::string("loud");
    EXPECT_EQ(Difference(Snap(expected), Snap(store())), "");
    EXPECT_FALSE(store().HasKey("a")) << "the key with a zero byte must not be cut short";
    // A default string_view (no data pointer at all) is the empty key and the empty string too.
    ASSERT_TRUE(store().SetString(std::string_view(), std::string_view()));
    EXPECT_TRUE(store().HasKey(""));
    EXPECT_EQ(store().GetString(""), "");
    expected[""] = std::string();
    EXPECT_EQ(Difference(Snap(expected), Snap(store())), "");

    this->ExpectSameAfterRestart();
}

// One purchase: coins go down, the blade becomes owned, the starter title goes, the badge changes
// kind. Each way a transaction can end either lands all of it or leaves everything as it was.
TYPED_TEST(SettingsStoreContract, TransactionsLandWhollyOrNotAtAll) {
    const auto store = [this]() -> SettingsStore& { return this->store(); };
    const auto firstHalf = [&store] {
        EXPECT_TRUE(store().SetInt("coins", 70));
        EXPECT_TRUE(store().SetInt("coins", 40));  // the same key twice: rollback must reach the oldest
        EXPECT_TRUE(store().SetInt("owned.blade", 1));
        EXPECT_EQ(store().GetInt("coins"), 40) << "reads inside see the staged writes";
    };
    const auto secondHalf = [&store] {
        EXPECT_TRUE(store().DeleteKey("title"));
        EXPECT_TRUE(store().SetString("badge", "gold"));
        EXPECT_FALSE(store().HasKey("title"));
    };
    struct Case {
        const char* name;
        std::function<bool()> writes;
        bool lands;
    };
    const Case cases[] = {
        {"returns true", [&] { firstHalf(); secondHalf(); return true; }, true},
        {"returns false", [&] { firstHalf(); secondHalf(); return false; }, false},
        {"throws", [&]() -> bool { firstHalf(); secondHalf(); throw std::runtime_error("shop closed"); }, false},
        {"nested, both true",
         [&] {
             firstHalf();
             EXPECT_TRUE(store().Transaction([&] { secondHalf(); return true; }));
             return true;
         },
         true},
        {"nested inner false, outer true",
         [&] {
             firstHalf();
             EXPECT_FALSE(store().Transaction([&] { secondHalf(); return false; }));
             return true;  // the inner false still dooms the whole purchase
         },
         false},
        {"nested inner true, outer false",
         [&] {
             firstHalf();
             EXPECT_TRUE(store().Transaction([&] { secondHalf(); return true; }));
             return false;
         },
         false},
        {"nested inner throws",
         [&] {
             firstHalf();
             return store().Transaction([&]() -> bool { secondHalf(); throw 7; });
         },
         false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same state, written plainly: a store left stuck inside a
        // failed transaction fails here.
        ASSERT_TRUE(store().SetInt("coins", 100));
        ASSERT_TRUE(store().DeleteKey("owned.blade"));
        ASSERT_TRUE(store().SetString("title", "Rookie"));
        ASSERT_TRUE(store().SetInt("badge", 3));
        const Snapshot before = Snap(store());

        EXPECT_EQ(store().Transaction(c.writes), c.lands);

        if (c.lands) {
            EXPECT_EQ(store().GetInt("coins"), 40);
            EXPECT_EQ(store().GetInt("owned.blade"), 1);
            EXPECT_FALSE(store().HasKey("title"));
            EXPECT_EQ(store().GetString("badge"), "gold");
        } else {
            EXPECT_EQ(Difference(before, Snap(store())), "");
        }
        this->ExpectSameAfterRestart();
    }
    EXPECT_EQ(LinesMentioning("exception"), 2) << "each throwing transaction logs one line";
}

// ---------------------------------------------------------------------------------------------
// The on-disk store

// The writes of the killed-writer stream: fresh keys of both kinds, plus one key rewritten every
// fourth write and switching kind each time, where the latest acknowledged write must win.
std::pair<std::string, Value> NthWrite(int n) {
    if (n % 4 == 3) {
        if ((n / 4) % 2 == 0) return {"progress", n};
        return {"progress", "level-" + std::to_string(n)};
    }
    const std::string key = "k" + std::to_string(n);
    if (n % 2 == 1) return {key, "value-" + std::to_string(n) + std::string(static_cast<std::size_t>(n % 40), '.')};
    return {key, n * 7919 - 1'000'000};
}

// A child process the test kills. `body` runs in the child and reports through the pipe's write
// end; the child never returns into the test framework.
class Child {
public:
    explicit Child(const std::function<void(int report)>& body) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            body(fds[1]);
            _exit(0);
        }
        close(fds[1]);
        report_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0) Kill();
        if (report_ >= 0) close(report_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0 && report_ >= 0; }

    // Next number the child reported; false at the end of the stream, or when the child has been
    // silent for seconds (a stuck child fails the test instead of hanging it).
    bool Read(int& value) {
        char* const out = reinterpret_cast<char*>(&value);
        std::size_t got = 0;
        while (got < sizeof value) {
            pollfd ready{report_, POLLIN, 0};
            const int polled = poll(&ready, 1, 10'000);
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) return false;
            const ssize_t n = read(report_, out + got, sizeof value - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    // SIGKILL: no destructor, no close, no flush runs in the child. Returns the wait status.
    int Kill() {
        int status = 0;
        kill(pid_, SIGKILL);
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int report_ = -1;
};

void Report(int fd, int value) {
    if (write(fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) _exit(3);
}

TEST(SqliteSettingsStore, KilledWriterKeepsEveryAcknowledgedWrite) {
    TempDir dir;
    const std::string path = dir.File("settings.db");
    constexpr int kKillAfter = 300;

    Child writer([&](int report) {
        const std::unique_ptr<SqliteSettingsStore> store = SqliteSettingsStore::Open(path);
        for (int n = 0; n < 1'000'000; ++n) {
            const auto [key, value] = NthWrite(n);
            if (!Apply(*store, key, value)) _exit(2);
            Report(report, n);  // only after the store said the write is durable
        }
    });
    ASSERT_TRUE(writer.Started());

    int acknowledged = -1;
    for (int n = 0; n < kKillAfter; ++n) {
        ASSERT_TRUE(writer.Read(acknowledged)) << "the writer stopped after write " << acknowledged;
    }
    const int status = writer.Kill();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    // Acknowledgements already in the pipe when the kill landed count too.
    for (int n = 0; writer.Read(n);) acknowledged = n;

    ASSERT_EQ(IntegrityCheck(path), "ok");
    LogRing::Clear();
    const std::unique_ptr<SqliteSettingsStore> store = SqliteSettingsStore::Open(path);
    EXPECT_TRUE(store->SavesToDisk());
    EXPECT_EQ(LogRing::Lines().size(), 0u) << "a killed writer must not look like damage";

    std::map<std::string, Value> expected;
    for (int n = 0; n <= acknowledged; ++n) {
        auto [key, value] = NthWrite(n);
        expected[key] = std::move(value);
    }
    // The write in flight at the kill may have landed or not, but nothing else may differ.
    std::map<std::string, Value> withInFlight = expected;
    const auto [inFlightKey, inFlightValue] = NthWrite(acknowledged + 1);
    withInFlight[inFlightKey] = inFlightValue;
    const Snapshot actual = Snap(*store);
    const std::string difference = Difference(Snap(expected), actual);
    EXPECT_TRUE(difference.empty() || Difference(Snap(withInFlight), actual).empty())
        << "after " << acknowledged + 1 << " acknowledged writes: " << difference;
}

TEST(SqliteSettingsStore, KilledTransactionLeavesNoneOfItsWrites) {
    TempDir dir;
    const std::string path = dir.File("settings.db");
    // Bigger than SQLite's page cache, so uncommitted pages are already in the log file when the
    // kill lands and recovery has to leave them out.
    const std::string replay(4 << 20, 'r');

    Child buyer([&](int report) {
        const std::unique_ptr<SqliteSettingsStore> store = SqliteSettingsStore::Open(path);
        if (!store->SetInt("coins", 100) || !store->SetString("title", "Rookie")) _exit(2);
        store->Transaction([&] {
            store->SetInt("coins", 40);
            store->SetInt("owned.blade", 1);
            store->DeleteKey("title");
            store->SetString("replay", replay);
            Report(report, 1);
            pause();  // killed here, inside the transaction
            return true;
        });
        _exit(4);
    });
    ASSERT_TRUE(buyer.Started());
    int staged = 0;
    ASSERT_TRUE(buyer.Read(staged));
    const int status = buyer.Kill();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    EXPECT_GT(std::filesystem::file_size(path + "-wal"), 1u << 20) << "the staged pages should reach the log";

    ASSERT_EQ(IntegrityCheck(path), "ok");
    const std::unique_ptr<SqliteSettingsStore> store = SqliteSettingsStore::Open(path);
    const std::map<std::string, Value> before = {{"coins", 100}, {"title", std::string("Rookie")}};
    EXPECT_EQ(Difference(Snap(before), Snap(*store)), "");
}

// Each way a file can be damaged; they share one data dir, so each later case also proves that
// an earlier set-aside copy is never overwritten.
TEST(SqliteSettingsStore, DamagedFileIsSetAsideAndAFreshStoreStarts) {
    // A real store of a few pages, written and closed (so it is all in the main file); then the
    // same store with most keys deleted, so it has a free list of unused pages.
    std::string real;
    std::string thinned;
    {
        TempDir scratch;
        const std::string file = scratch.File("s.db");
        for (const bool thin : {false, true}) {
            {
                const std::unique_ptr<SqliteSettingsStore> store = SqliteSettingsStore::Open(file);
                store->Transaction([&] {
                    for (int i = 0; i < 300; ++i) {
                        const std::string key = "key-" + std::to_string(i);
                        if (!thin) store->SetString(key, std::string(40, 'v'));
                        if (thin && i % 10 != 0) store->DeleteKey(key);
                    }
                    return true;
                });
            }
            (thin ? thinned : real) = ReadBytes(file);
        }
    }
    constexpr std::size_t kPage = 4096;
    ASSERT_GE(real.size(), 4 * kPage);
    std::string badPage = real;
    badPage.replace(kPage, kPage, Noise(kPage, 7));  // page 2, the table's root
    std::string badLeaf = real;
    badLeaf.replace(badLeaf.size() - 200, 200, Noise(200, 9));  // cells at the end of the last page
    // The first free-list page is named at byte 32 of the header. Every key still reads back from
    // this one; only a full check of the file finds the damage, which would otherwise break the
    // first write that needs a fresh page.
    ASSERT_EQ(thinned.size(), real.size());
    const std::size_t freePage = (static_cast<std::size_t>(static_cast<unsigned char>(thinned[32])) << 24) |
                                 (static_cast<std::size_t>(static_cast<unsigned char>(thinned[33])) << 16) |
                                 (static_cast<std::size_t>(static_cast<unsigned char>(thinned[34])) << 8) |
                                 static_cast<std::size_t>(static_cast<unsigned char>(thinned[35]));
    ASSERT_TRUE(freePage >= 2 && freePage * kPage <= thinned.size()) << "free page " << freePage;
    std::string badFreeList = thinned;
    badFreeList.replace((freePage - 1) * kPage, kPage, Noise(kPage, 11));

    struct Case {
        const char* name;
        std::string db;
    };
    const Case cases[] = {
        {"not a database at all", Noise(8192, 1)},
        {"damaged root page", badPage},
        {"damaged leaf page", badLeaf},
        {"cut short", real.substr(0, real.size() / 2)},
        {"damaged free list", badFreeList},
    };

    TempDir dir;
    const std::string path = dir.File("settings.db");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.db);
        const std::string aside = path + ".corrupt-" + std::to_string(i + 1);
        LogRing::Clear();
        {
            const std::unique_ptr<SqliteSettingsStore> store = SqliteSettingsStore::Open(path);
            EXPECT_TRUE(store->SavesToDisk());
            EXPECT_TRUE(store->All().empty()) << "a fresh store";
            EXPECT_EQ(LinesMentioning(aside), 1) << "one line says where the damaged file went";
            for (const LogLine& line : LogRing::Lines()) EXPECT_EQ(line.text.find('\n'), std::string::npos);
            EXPECT_TRUE(store->SetInt("coins", static_cast<int>(i)));
        }
        EXPECT_TRUE(ReadBytes(aside) == c.db) << "the damaged file is kept as it was";
        EXPECT_EQ(IntegrityCheck(path), "ok");
        const std::unique_ptr<SqliteSettingsStore> reopened = SqliteSettingsStore::Open(path);
        EXPECT_EQ(reopened->GetInt("coins"), static_cast<int>(i)) << "the fresh store saves";
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(ReadBytes(path + ".corrupt-" + std::to_string(i + 1)) == cases[i].db) << cases[i].name;
    }
}

// Makes a directory refuse new files, or a file refuse writes, for as long as it lives. Root
// ignores permission bits, so for root the path is made immutable instead (Linux; needs
// CAP_LINUX_IMMUTABLE).
class ReadOnlyPath {
public:
    explicit ReadOnlyPath(const std::string& path) : path_(path) {
        struct stat info {};
        directory_ = stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        mode_ = info.st_mode & 07777;
        chmod(path_.c_str(), directory_ ? 0555 : 0444);
        if (!CanWrite()) {
            works_ = true;
            return;
        }
#ifdef __linux__
        immutable_ = SetImmutable(true);
        works_ = immutable_ && !CanWrite();
#endif
    }
    ~ReadOnlyPath() {
#ifdef __linux__
        if (immutable_) SetImmutable(false);
#endif
        chmod(path_.c_str(), mode_);
    }
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

    bool Works() const { return works_; }

private:
    bool CanWrite() const {
        if (!directory_) {
            const int fd = open(path_.c_str(), O_WRONLY | O_APPEND);
            if (fd >= 0) close(fd);
            return fd >= 0;
        }
        const std::string probe = path_ + "/probe";
        const int fd = open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd < 0) return false;
        close(fd);
        unlink(probe.c_str());
        return true;
    }
#ifdef __linux__
    bool SetImmutable(bool on) const {
        const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return ok;
    }
    bool immutable_ = false;
#endif
    std::string path_;
    bool directory_ = false;
    mode_t mode_ = 0755;
    bool works_ = false;
};

// Storage that cannot be written: the data dir from the first start, the data dir after earlier
// runs saved progress, or the store file itself after a crash left the latest progress in the
// log only. Every time the game runs on: earlier progress reads back, new values read back for
// the run, writes say they were not saved, one line says why, and the file is left unharmed.
TEST(SqliteSettingsStore, UnwritableStorageKeepsValuesForTheRun) {
    enum class Earlier { None, Closed, Crashed };
    struct Case {
        const char* name;
        Earlier earlier;
        bool lockFileOnly;
    };
    const Case cases[] = {
        {"read-only data dir at the first start", Earlier::None, false},
        {"read-only data dir after an earlier run", Earlier::Closed, false},
        {"read-only store file after a crash", Earlier::Crashed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("settings.db");
        std::map<std::string, Value> saved;
        if (c.earlier != Earlier::None) {
            saved = {{"coins", 100}, {"name", std::string("Ash")}};
            TempDir scratch;
            const std::string from = c.earlier == Earlier::Closed ? path : scratch.File("settings.db");
            const std::unique_ptr<SqliteSettingsStore> store = SqliteSettingsStore::Open(from);
            for (const auto& [key, value] : saved) ASSERT_TRUE(Apply(*store, key, value));
            if (c.earlier == Earlier::Crashed) {
                // The files as a crash right now would leave them: the progress is in the log only.
                for (const char* const suffix : {"", "-wal", "-shm"}) {
                    std::filesystem::copy_file(from + suffix, path + suffix);
                }
                ASSERT_GT(std::filesystem::file_size(path + "-wal"), 0u);
            }
        }
        {
            const ReadOnlyPath readOnly(c.lockFileOnly ? path : dir.Path());
            if (!readOnly.Works()) {
                GTEST_SKIP() << "cannot make a path read-only here (root without CAP_LINUX_IMMUTABLE, or not Linux)";
            }
            LogRing::Clear();
            const std::unique_ptr<SqliteSettingsStore> store = SqliteSettingsStore::Open(path);
            EXPECT_FALSE(store->SavesToDisk());
            EXPECT_EQ(Difference(Snap(saved), Snap(*store)), "") << "earlier progress reads back";

            EXPECT_FALSE(store->SetInt("coins", 120));
            EXPECT_FALSE(store->SetString("music", "off"));
            EXPECT_FALSE(store->DeleteKey("name"));
            EXPECT_EQ(store->GetInt("coins"), 120);
            EXPECT_EQ(store->GetString("music"), "off");
            EXPECT_FALSE(store->HasKey("name"));
            bool ran = false;
            EXPECT_FALSE(store->Transaction([&] {
                ran = true;
                return store->SetInt("owned.blade", 1);
            })) << "a purchase cannot be saved, so it does not happen";
            EXPECT_FALSE(ran || store->HasKey("owned.blade"));
            EXPECT_EQ(LinesMentioning(path), 1) << "one clear line, not one per write";
        }
        if (c.earlier != Earlier::None) {
            EXPECT_EQ(IntegrityCheck(path), "ok");
            const std::unique_ptr<SqliteSettingsStore> store = SqliteSettingsStore::Open(path);
            EXPECT_EQ(Difference(Snap(saved), Snap(*store)), "") << "the file keeps the earlier progress";
        } else {
            EXPECT_FALSE(std::filesystem::exists(path)) << "nothing was created";
        }
    }
}

// Caps how large this process may grow any file, standing in for a full disk, for as long as it
// lives. Writes past the cap fail with EFBIG instead of raising SIGXFSZ.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        previousSignal_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit capped = previous_;
        capped.rlim_cur = bytes;
        works_ = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previousSignal_);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

    bool Works() const { return works_; }

private:
    rlimit previous_{};
    sighandler_t previousSignal_ = SIG_DFL;
    bool works_ = false;
};

TEST(SqliteSettingsStore, FullDiskFailsWritesButKeepsThemReadable) {
    TempDir dir;
    const std::string path = dir.File("settings.db");
    const std::unique_ptr<SqliteSettingsStore> store = SqliteSettingsStore::Open(path);
    ASSERT_TRUE(store->SetInt("coins", 100));
    ASSERT_TRUE(store->SetString("name", "Ash"));
    const std::map<std::string, Value> before = {{"coins", 100}, {"name", std::string("Ash")}};
    // What the next start would read, leaving out the replays (a write that returned false may or
    // may not have reached the disk).
    const auto onDisk = [&] {
        const std::unique_ptr<SqliteSettingsStore> other = SqliteSettingsStore::Open(path);
        Snapshot found;
        for (SettingsStore::Entry& entry : other->All()) {
            if (!entry.key.starts_with("replay")) found.emplace_back(std::move(entry.key), std::move(entry.value));
        }
        return found;
    };

    const std::string replay(1 << 20, 'r');
    {
        const FileSizeCap full(256 << 10);
        ASSERT_TRUE(full.Works());
        LogRing::Clear();
        for (const char* const key : {"replay.1", "replay.2", "replay.3"}) {
            EXPECT_FALSE(store->SetString(key, replay)) << key;
            EXPECT_TRUE(store->GetString(key) == replay) << key << " stays readable for the run";
        }
        EXPECT_FALSE(store->Transaction([&] {
            return store->SetInt("coins", 40) && store->SetInt("owned.blade", 1) &&
                   store->SetString("replay.best", replay);
        })) << "the commit cannot be made durable";
        EXPECT_EQ(LinesMentioning(path), 1) << "one clear line, not one per write";
    }
    EXPECT_EQ(store->GetInt("coins"), 100) << "a purchase that could not be saved is undone";
    EXPECT_FALSE(store->HasKey("owned.blade") || store->HasKey("replay.best"));

    // The disk fills in the middle of a purchase and has room again before it ends. The caller
    // ignores the failed write; the store must not, or the rest would land without it.
    EXPECT_FALSE(store->Transaction([&] {
        store->SetInt("coins", 40);
        {
            const FileSizeCap full(256 << 10);
            // Bigger than SQLite's page cache, so staging it already writes to the log.
            EXPECT_FALSE(store->SetString("replay.best", std::string(4 << 20, 'r')));
        }
        store->SetInt("owned.blade", 1);
        return true;
    }));
    EXPECT_EQ(Difference(Snap(before), onDisk()), "") << "nothing of either purchase reached the disk";

    // Space again: the same store saves again, and the failures left the file whole.
    EXPECT_TRUE(store->SetInt("coins", 90));
    EXPECT_TRUE(store->Transaction([&] { return store->SetInt("owned.blade", 1); }));
    EXPECT_EQ(IntegrityCheck(path), "ok");
    const std::map<std::string, Value> after = {
        {"coins", 90}, {"name", std::string("Ash")}, {"owned.blade", 1}};
    EXPECT_EQ(Difference(Snap(after), onDisk()), "");
}


// Another program holding the file's write lock: writes neither wait for it nor get lost. Each
// change stays readable and pending, later writes and the per-frame retry keep trying (changes
// made together land together), one line says it cannot save now and one that it saved again;
// at close a lock still held costs the pending changes, and one last line says so.
TEST(SqliteSettingsStore, ALockedFileKeepsWritesPendingUntilTheyLand) {
    TempDir dir;
    const std::string path = dir.File("settings.db");
    auto store = SqliteSettingsStore::Open(path);
    ASSERT_TRUE(store->SetInt("LEVEL_KEY", 6));
    const auto onDisk = [&](const std::string& key) -> std::optional<Value> {
        sqlite3* db = nullptr;
        std::optional<Value> found;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT kind, ival, sval FROM settings WHERE key = ?1", -1, &q, nullptr);
        sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(q) == SQLITE_ROW) {
            if (sqlite3_column_int(q, 0) == 0) found = Value(sqlite3_column_int(q, 1));
            else found = Value(std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 2))));
        }
        sqlite3_finalize(q);
        sqlite3_close(db);
        return found;
    };
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    const auto lock = [&] { ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK); };
    const auto unlock = [&] { sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr); };

    LogRing::Clear();
    lock();
    EXPECT_FALSE(store->SetInt("LEVEL_KEY", 9));
    EXPECT_FALSE(store->SetString("DAILY_OFFER_TIME", "2024_3_7_9_5_1"));
    EXPECT_FALSE(store->DeleteKey("gone"));
    EXPECT_EQ(store->GetInt("LEVEL_KEY"), 9) << "readable for the run";
    bool ran = false;
    EXPECT_FALSE(store->Transaction([&] { return ran = true; })) << "a purchase cannot start";
    EXPECT_FALSE(ran);
    for (int frame = 0; frame < 5; ++frame) store->RetryPending();
    EXPECT_EQ(store->PendingCount(), 3u);
    EXPECT_EQ(onDisk("LEVEL_KEY"), std::optional<Value>(6));
    EXPECT_EQ(LinesMentioning("could not save to " + path), 1) << "one line, not one per write or frame";

    unlock();
    store->RetryPending();
    EXPECT_EQ(store->PendingCount(), 0u);
    EXPECT_EQ(onDisk("LEVEL_KEY"), std::optional<Value>(9));
    EXPECT_EQ(onDisk("DAILY_OFFER_TIME"), std::optional<Value>(std::string("2024_3_7_9_5_1")));
    EXPECT_EQ(LinesMentioning("saved to " + path + " again"), 1);

    // A transaction once the lock is gone takes what was still pending along with it.
    lock();
    EXPECT_FALSE(store->SetInt("VIRTUAL_CURRENCY", 20));
    unlock();
    EXPECT_TRUE(store->Transaction([&] { return store->SetInt("char1", 1); }));
    EXPECT_EQ(onDisk("VIRTUAL_CURRENCY"), std::optional<Value>(20));
    EXPECT_EQ(onDisk("char1"), std::optional<Value>(1));

    // Held past the end of the run: the store waits a moment at close, then names the loss.
    lock();
    EXPECT_FALSE(store->SetInt("LEVEL_KEY", 10));
    LogRing::Clear();
    store.reset();
    unlock();
    EXPECT_EQ(LinesMentioning("could not save 1 changes to " + path + " before closing; they are lost"), 1);
    EXPECT_EQ(onDisk("LEVEL_KEY"), std::optional<Value>(9));
    sqlite3_close(other);
}

// A file cut to nothing holds no progress: the player hears that nothing was found.
TEST(SqliteSettingsStore, AnEmptyFileStartsFreshWithAWarning) {
    TempDir dir;
    const std::string path = dir.File("settings.db");
    WriteBytes(path, "");
    LogRing::Clear();
    auto store = SqliteSettingsStore::Open(path);
    EXPECT_EQ(LinesMentioning(path + " is empty (0 bytes): no saved progress was found"), 1);
    EXPECT_TRUE(store->SetInt("LEVEL_KEY", 2));
    store.reset();
    LogRing::Clear();
    store = SqliteSettingsStore::Open(path);
    EXPECT_EQ(LinesMentioning("is empty"), 0) << "a fresh install, or a store that holds something, says nothing";
    EXPECT_EQ(store->GetInt("LEVEL_KEY"), 2);
}

}  // namespace
}  // namespace drelk
