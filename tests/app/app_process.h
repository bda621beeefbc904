#pragma once
// The real app binary as a child process for fault tests: its trace read line by line as it
// comes (so a test can act at a given moment of the run), stderr to a file, and a kill at any
// moment.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace drelk::apptest {

namespace fault_fs = std::filesystem;

inline std::string ReadWhole(const fault_fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using AppClock = std::chrono::steady_clock;

// Only a guard against a hung child; nothing here measures speed.
inline constexpr auto kHangGuard = std::chrono::seconds(90);

// The app as a child process, its trace read line by line as it comes, stderr to a file.
class AppProcess {
public:
    AppProcess(const std::vector<std::string>& args, const fault_fs::path& errFile) : errFile_(errFile) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        std::vector<std::string> argv = {std::string(DRELK_BIN_DIR) + "/drelk"};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            ::close(fds[0]);
            std::vector<char*> raw;
            for (std::string& a : argv) raw.push_back(a.data());
            raw.push_back(nullptr);
            ::execv(raw[0], raw.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~AppProcess() {
        if (pid_ > 0 && !reaped_) Kill();
        if (out_ >= 0) ::close(out_);
    }
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    bool started() const { return pid_ > 0 && out_ >= 0; }
    /// Runs the app at the lowest priority, so that on a busy machine the test that reads it
    /// keeps up with it (a kill meant for a moment lands in that moment).
    void Yield() const {
        if (pid_ > 0) (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(pid_), 19);
    }

    /// Reads trace lines until `until` (or the end of the output); true if the output ended.
    bool ReadUntil(AppClock::time_point until) {
        while (!ended_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - AppClock::now()).count();
            if (left <= 0) return false;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[8192];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) {
                ended_ = true;
                break;
            }
            pending_.append(buf, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
                nlohmann::json j = nlohmann::json::parse(pending_.substr(0, nl), nullptr, false);
                if (!j.is_discarded()) lines_.push_back(std::move(j));
                pending_.erase(0, nl + 1);
            }
        }
        return true;
    }

    /// Reads until a line with this "ev" has come; false if the app ended or hung first.
    bool WaitFor(const std::string& ev) {
        const auto guard = AppClock::now() + kHangGuard;
        while (!HasEvent(ev)) {
            if (ended_ || AppClock::now() >= guard) return false;
            ReadUntil(std::min(guard, AppClock::now() + std::chrono::milliseconds(50)));
        }
        return true;
    }

    /// Reads until a "log" line containing `part` has come; false if the app ended or hung first.
    bool WaitForLog(const std::string& part) {
        const auto guard = AppClock::now() + kHangGuard;
        while (!HasLog(part)) {
            if (ended_ || AppClock::now() >= guard) return false;
            ReadUntil(std::min(guard, AppClock::now() + std::chrono::milliseconds(50)));
        }
        return true;
    }
    bool HasLog(const std::string& part) const {
        return std::any_of(lines_.begin(), lines_.end(), [&](const nlohmann::json& j) {
            return j.value("ev", "") == "log" && j.value("text", "").find(part) != std::string::npos;
        });
    }

    void Kill() {
        ::kill(pid_, SIGKILL);
        Reap();
    }

    /// Waits for the app to end by itself; its exit code, or -1 when it hung or was signalled.
    int Finish() {
        ReadUntil(AppClock::now() + kHangGuard);
        if (!ended_) {
            Kill();
            return -1;
        }
        return Reap();
    }

    bool HasEvent(const std::string& ev) const {
        return std::any_of(lines_.begin(), lines_.end(), [&](const nlohmann::json& j) { return j.value("ev", "") == ev; });
    }
    /// The highest level a game was started at ("level_start" analytics), 0 if none.
    int HighestLevelStarted() const {
        int level = 0;
        for (const nlohmann::json& j : lines_)
            if (j.value("ev", "") == "analytics" && j.value("name", "") == "level_start" && j.contains("params"))
                level = std::max(level, j["params"].value("level", 0));
        return level;
    }
    nlohmann::json Settings() const {
        for (const nlohmann::json& j : lines_)
            if (j.value("ev", "") == "settings") return j["values"];
        return nlohmann::json();
    }
    std::string Err() const { return ReadWhole(errFile_); }

private:
    int Reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fault_fs::path errFile_;
    pid_t pid_ = -1;
    int out_ = -1;
    bool reaped_ = false;
    bool ended_ = false;
    std::string pending_;
    std::vector<nlohmann::json> lines_;
};

/// The arguments of a headless traced run on `data`, with `more` after them.
inline std::vector<std::string> Args(const fault_fs::path& data, std::vector<std::string> more) {
    std::vector<std::string> args = {"--headless", "--trace", "--ads", "none", "--seed", "5", "--data-dir", data.string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

}  // namespace drelk::apptest
