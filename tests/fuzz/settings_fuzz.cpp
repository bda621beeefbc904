// Fuzzes the on-disk settings store two ways, chosen by the first byte:
//  - operations: arbitrary keys and values (any bytes, zero bytes included), sets, deletes,
//    nested transactions that commit or roll back, and reopening the file; after every step the
//    store reads like an in-memory model of the same steps, and a reopened store reads back all
//    of it;
//  - a damaged file: the bytes become the store file (and its -wal), which must open without a
//    crash into a store that saves again and reads its own writes back after a reopen.
// DRELK_FUZZ_WRITE_SEEDS=<dir> writes starting inputs (real store files) there and exits.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/settings_memory.h"
#include "engine/core/settings_sqlite.h"
#include "platform/engine/log.h"

namespace {

namespace fs = std::filesystem;
using drelk::MemorySettingsStore;
using drelk::SettingsStore;
using drelk::SqliteSettingsStore;

constexpr std::uint8_t kModeDamagedFile = 3;  // first byte % 4; the others are operations

[[noreturn]] void Broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "settings store broke its promise: %s (%s)\n", what, detail.c_str());
    std::abort();
}

// tmpfs when there is one: the store syncs on every write.
const fs::path& Scratch() {
    static const fs::path dir = [] {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("drelk-settings-fuzz-" + std::to_string(::getpid()));
    }();
    return dir;
}

std::string DbPath() { return (Scratch() / "settings.db").string(); }

void FreshScratch() {
    std::error_code ec;
    fs::remove_all(Scratch(), ec);
    fs::create_directories(Scratch(), ec);
}

std::string Show(std::string_view bytes) {
    std::ostringstream out;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f) out << c;
        else out << "\\x" << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 0xf];
    }
    return out.str();
}

bool SameEntries(const std::vector<SettingsStore::Entry>& a, const std::vector<SettingsStore::Entry>& b,
                 std::string& why) {
    if (a.size() != b.size()) {
        why = std::to_string(a.size()) + " entries, expected " + std::to_string(b.size());
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key || a[i].value != b[i].value) {
            why = "entry " + std::to_string(i) + " key '" + Show(a[i].key) + "', expected '" + Show(b[i].key) + "'";
            return false;
        }
    }
    return true;
}

void ExpectSameKey(const SettingsStore& store, const SettingsStore& model, const std::string& key) {
    if (store.HasKey(key) != model.HasKey(key) || store.GetInt(key) != model.GetInt(key) ||
        store.GetString(key) != model.GetString(key))
        Broken("a read differs from the model", "key '" + Show(key) + "'");
}

// A few fixed keys make the steps meet each other; the rest are any bytes.
std::string Key(FuzzedDataProvider& in) {
    static const std::string kKeys[] = {"LEVEL_KEY", "VIRTUAL_CURRENCY", "", std::string("a\0b", 3), "a"};
    if (in.ConsumeBool()) return kKeys[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1)];
    return in.ConsumeRandomLengthString(24);
}

class OperationRun {
public:
    explicit OperationRun(FuzzedDataProvider& in) : in_(in), store_(SqliteSettingsStore::Open(DbPath())) {
        if (!store_->SavesToDisk()) Broken("a new store in an empty folder does not save", DbPath());
    }

    void Run() {
        while (in_.remaining_bytes() > 0) Step();
        Reopen();
    }

private:
    // One step on both the store and the model.
    void Step() {
        switch (in_.ConsumeIntegralInRange<int>(0, 6)) {
            case 0: {
                const std::string key = Key(in_);
                const int value = in_.ConsumeIntegral<int>();
                Same(store_->SetInt(key, value), model_.SetInt(key, value), "SetInt", key);
                break;
            }
            case 1: {
                const std::string key = Key(in_);
                const std::string value = in_.ConsumeRandomLengthString(64);
                Same(store_->SetString(key, value), model_.SetString(key, value), "SetString", key);
                break;
            }
            case 2: {
                const std::string key = Key(in_);
                Same(store_->DeleteKey(key), model_.DeleteKey(key), "DeleteKey", key);
                break;
            }
            case 3:
            case 4: {
                // The same steps run against each store, so the bytes are read once and replayed.
                std::vector<std::uint8_t> steps = in_.ConsumeBytes<std::uint8_t>(in_.ConsumeIntegralInRange(0, 64));
                const bool commit = in_.ConsumeBool();
                const bool stored = RunInTransaction(*store_, steps, commit, 0);
                const bool modelled = RunInTransaction(model_, steps, commit, 0);
                Same(stored, modelled, "Transaction", "");
                break;
            }
            case 5: Reopen(); break;
            default: ExpectSameKey(*store_, model_, Key(in_)); break;
        }
        std::string why;
        if (!SameEntries(store_->All(), model_.All(), why)) Broken("the store differs from the model", why);
    }

    bool RunInTransaction(SettingsStore& target, const std::vector<std::uint8_t>& steps, bool commit, int depth) {
        return target.Transaction([&] {
            FuzzedDataProvider inner(steps.data(), steps.size());
            while (inner.remaining_bytes() > 0) InnerStep(target, inner, depth + 1);
            return commit;
        });
    }

    // A step inside a transaction touches only `target`; the other store replays the same bytes.
    // What a staged write returns is not compared: once a nested call has failed, the disk store
    // refuses further writes of the doomed transaction while the model still takes them; both
    // then roll back, which the comparison after the outermost call checks.
    void InnerStep(SettingsStore& target, FuzzedDataProvider& in, int depth) {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: {
                const std::string key = Key(in);
                (void)target.SetInt(key, in.ConsumeIntegral<int>());
                break;
            }
            case 1: {
                const std::string key = Key(in);
                (void)target.SetString(key, in.ConsumeRandomLengthString(64));
                break;
            }
            case 2: (void)target.DeleteKey(Key(in)); break;
            default: {
                if (depth >= 3) {
                    (void)target.GetInt(Key(in));
                    break;
                }
                std::vector<std::uint8_t> steps = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 32));
                (void)RunInTransaction(target, steps, in.ConsumeBool(), depth);
                break;
            }
        }
    }

    void Same(bool stored, bool modelled, const char* what, const std::string& key) {
        if (stored != modelled) Broken(what, "store says " + std::to_string(stored) + " for key '" + Show(key) + "'");
    }

    void Reopen() {
        store_.reset();
        store_ = SqliteSettingsStore::Open(DbPath());
        std::string why;
        if (!store_->SavesToDisk()) Broken("a reopened store does not save", DbPath());
        if (!SameEntries(store_->All(), model_.All(), why)) Broken("a reopened store lost or changed values", why);
    }

    FuzzedDataProvider& in_;
    std::unique_ptr<SqliteSettingsStore> store_;
    MemorySettingsStore model_;
};

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void DamagedFile(FuzzedDataProvider& in) {
    const std::string db = in.ConsumeRandomLengthString(in.remaining_bytes());
    const std::string wal = in.ConsumeRemainingBytesAsString();
    WriteFile(DbPath(), db);
    if (!wal.empty()) WriteFile(DbPath() + "-wal", wal);
    {
        const auto store = SqliteSettingsStore::Open(DbPath());
        // Whatever the file held, the store now saves: it was readable, or it was set aside.
        if (!store->SavesToDisk()) Broken("a damaged file in a writable folder left a store that does not save", "");
        if (!store->SetInt("FUZZ_CHECK", 7) || !store->SetString("FUZZ_TEXT", std::string("x\0y", 3)))
            Broken("a write to the opened store failed", "");
    }
    const auto again = SqliteSettingsStore::Open(DbPath());
    if (again->GetInt("FUZZ_CHECK") != 7 || again->GetString("FUZZ_TEXT") != std::string("x\0y", 3))
        Broken("a write made after opening a damaged file was lost", "");
}

// Real store files as starting inputs: small pages keep them within the fuzzer's input size.
void WriteSeeds(const fs::path& dir) {
    fs::create_directories(dir);
    for (int variant = 0; variant < 3; ++variant) {
        FreshScratch();
        sqlite3* raw = nullptr;
        sqlite3_open(DbPath().c_str(), &raw);
        sqlite3_exec(raw, "PRAGMA page_size=512; VACUUM;", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        {
            const auto store = SqliteSettingsStore::Open(DbPath());
            for (int i = 0; i < variant * 4; ++i) store->SetInt("LEVEL_" + std::to_string(i), i * 1000);
            if (variant == 2) store->SetString("Env", "night");
        }
        WriteFile(dir / ("damaged-" + std::to_string(variant)),
                  std::string(1, static_cast<char>(kModeDamagedFile)) + ReadFile(DbPath()));
    }
    WriteFile(dir / "operations-0", std::string("\x00\x01\x00LEVEL_KEY\x05\x00\x00\x00", 16));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    drelk::LogRing::SetEchoToStderr(false);
    if (const char* seeds = std::getenv("DRELK_FUZZ_WRITE_SEEDS"); seeds && *seeds) {
        WriteSeeds(seeds);
        std::error_code ec;
        fs::remove_all(Scratch(), ec);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    FreshScratch();
    FuzzedDataProvider in(data, size);
    if (in.ConsumeIntegral<std::uint8_t>() % 4 == kModeDamagedFile) {
        DamagedFile(in);
    } else {
        OperationRun run(in);
        run.Run();
    }
    return 0;
}
