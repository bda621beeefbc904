// Coins and ownership survive the app being killed in the middle of a purchase: a child process
// runs the store on the on-disk settings store with the sandbox purchasing service, is killed
// right after a chosen write of the purchase, and the parent checks what a restart finds, then
// restarts the store and checks that an interrupted coin pack is granted exactly once.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/settings_sqlite.h"
#include "engine/services/purchasing_local.h"
#include "store_fixture.h"

namespace drelk::storetest {
namespace {

// The on-disk store, with a hook that runs right after the n-th write since `Arm`.
class TrippedStore final : public SettingsStore {
public:
    explicit TrippedStore(SettingsStore& inner) : inner_(inner) {}
    void Arm(int n, std::function<void()> trip) {
        writes_ = 0;
        tripAt_ = n;
        trip_ = std::move(trip);
    }

    int GetInt(std::string_view k) const override { return inner_.GetInt(k); }
    std::string GetString(std::string_view k) const override { return inner_.GetString(k); }
    bool HasKey(std::string_view k) const override { return inner_.HasKey(k); }
    bool SetInt(std::string_view k, int v) override { return After(inner_.SetInt(k, v)); }
    bool SetString(std::string_view k, std::string_view v) override { return After(inner_.SetString(k, v)); }
    bool DeleteKey(std::string_view k) override { return After(inner_.DeleteKey(k)); }
    bool Transaction(const std::function<bool()>& w) override { return inner_.Transaction(w); }
    std::vector<Entry> All() const override { return inner_.All(); }

private:
    bool After(bool ok) {
        if (++writes_ == tripAt_ && trip_) trip_();
        return ok;
    }
    SettingsStore& inner_;
    int writes_ = 0;
    int tripAt_ = -1;
    std::function<void()> trip_;
};

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "drelk-store-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs `body` in a child process; the child writes one byte when it reaches its kill point and
// then waits there to be killed.
class KilledChild {
public:
    explicit KilledChild(const std::function<void(int reportFd)>& body) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            body(fds[1]);
            _exit(5);  // never reached its kill point
        }
        close(fds[1]);
        report_ = fds[0];
    }
    ~KilledChild() {
        if (pid_ > 0) Kill();
        if (report_ >= 0) close(report_);
    }
    KilledChild(const KilledChild&) = delete;
    KilledChild& operator=(const KilledChild&) = delete;

    // True when the child reported its kill point within seconds.
    bool Reached() {
        pollfd ready{report_, POLLIN, 0};
        char byte = 0;
        return poll(&ready, 1, 20'000) == 1 && read(report_, &byte, 1) == 1;
    }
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

void ReportAndWait(int fd) {
    const char byte = 1;
    if (write(fd, &byte, 1) != 1) _exit(3);
    for (;;) pause();
}

// One run of the game's store on the file: the store and the sandbox service answering "buy".
struct GameRun {
    explicit GameRun(SettingsStore& settings) : game(&settings), sandbox(LocalPurchasing::Mode::Accept) {
        sandbox.Install();
        game.MakeStore();
        game.Frames(2);  // started and initialised (a pending purchase is delivered here)
    }
    StoreWorld game;
    LocalPurchasing sandbox;
};

const std::string kPending = std::string(LocalPurchasing::kPendingPrefix) + kPack1000;
const std::string kReceipt = std::string(LocalPurchasing::kReceiptPrefix) + kPack1000;

TEST(StoreCrash, ACoinPurchaseKilledBeforeItsCommitLeavesCoinsAndOwnershipAsTheyWere) {
    // The purchase writes ownership, then the balance, in one transaction.
    for (const int killAt : {1, 2}) {
        SCOPED_TRACE("killed after write " + std::to_string(killAt));
        TempDir dir;
        const std::string path = dir.File("settings.db");
        KilledChild child([&](int report) {
            const std::unique_ptr<SqliteSettingsStore> disk = SqliteSettingsStore::Open(path);
            if (!disk->SetInt(kCoins, 150)) _exit(2);
            TrippedStore store(*disk);
            GameRun run(store);
            store.Arm(killAt, [report] { ReportAndWait(report); });
            StoreManager::Buy("char1");
        });
        ASSERT_TRUE(child.Reached());
        const int status = child.Kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        const std::unique_ptr<SqliteSettingsStore> disk = SqliteSettingsStore::Open(path);
        EXPECT_EQ(disk->GetInt(kCoins), 150);
        EXPECT_FALSE(disk->HasKey("char1"));
    }
}

TEST(StoreCrash, ACoinPackKilledMidPurchaseIsGrantedExactlyOnceAfterTheRestart) {
    // Writes of a bought pack: 1 the purchase count and 2 the pending record (one transaction);
    // then 3 the credit, 4 the receipt, 5 the end of the pending record (one transaction).
    struct Case {
        int killAt;
        bool pendingAfterKill;  // the purchase was bought and must still be granted
    } cases[] = {{1, false}, {2, false}, {3, true}, {4, true}, {5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("killed after write " + std::to_string(c.killAt));
        TempDir dir;
        const std::string path = dir.File("settings.db");
        KilledChild child([&](int report) {
            const std::unique_ptr<SqliteSettingsStore> disk = SqliteSettingsStore::Open(path);
            if (!disk->SetInt(kCoins, 40)) _exit(2);
            TrippedStore store(*disk);
            GameRun run(store);
            store.Arm(c.killAt, [report] { ReportAndWait(report); });
            StoreManager::Buy(kPack1000);
            run.game.Frames(3);  // the sandbox answers in the next frame
        });
        ASSERT_TRUE(child.Reached());
        const int status = child.Kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        {
            const std::unique_ptr<SqliteSettingsStore> disk = SqliteSettingsStore::Open(path);
            EXPECT_EQ(disk->GetInt(kCoins), 40) << "no coins without the receipt";
            EXPECT_FALSE(disk->HasKey(kReceipt));
            EXPECT_EQ(disk->HasKey(kPending), c.pendingAfterKill);
        }

        // Two restarts: the first grants what was bought, the second grants nothing again.
        const int expected = c.pendingAfterKill ? 1040 : 40;
        for (int restart = 1; restart <= 2; ++restart) {
            SCOPED_TRACE("restart " + std::to_string(restart));
            const std::unique_ptr<SqliteSettingsStore> disk = SqliteSettingsStore::Open(path);
            {
                GameRun run(*disk);
                EXPECT_EQ(run.game.Balance(), expected);
            }
            EXPECT_EQ(disk->GetInt(kCoins), expected);
            EXPECT_FALSE(disk->HasKey(kPending));
            EXPECT_EQ(disk->HasKey(kReceipt), c.pendingAfterKill);
        }
    }
}

}  // namespace
}  // namespace drelk::storetest
