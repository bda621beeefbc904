#pragma once
// The services' files (analytics log, push log, games file) kept in the browser's IndexedDB, so
// they outlast the visit as they outlast a run on the desktop: the page's own file system lives
// in memory only. At start-up the kept copies are written back into the page's files before the
// services open them; while the game runs, the files whose bytes changed are saved every few
// seconds, when the page is hidden and when it is left.
//
// Where IndexedDB is missing or refuses (private mode, storage blocked or full) the files live
// for the visit only, and the log says so once.
#include <string>
#include <vector>

#include "app/kept_files.h"

namespace drelk {

class BrowserFiles {
public:
    explicit BrowserFiles(std::vector<std::string> paths);
    ~BrowserFiles();
    BrowserFiles(const BrowserFiles&) = delete;
    BrowserFiles& operator=(const BrowserFiles&) = delete;

    /// Starts reading the kept copies back into the page's files (their folders are made).
    void StartRestore();
    /// True while the copies are still being read (a start-up step waits for it). After
    /// `maxWaitMs` from StartRestore it gives up and the files start empty.
    bool Restoring(double maxWaitMs = 3000);
    /// Saves the files that changed since they were last saved or restored.
    void Save();
    /// Saves at most every `everyMs` (call once a frame).
    void SaveNow(double nowMs, double everyMs = 2000) {
        if (nowMs - lastSaveMs_ < everyMs) return;
        lastSaveMs_ = nowMs;
        Save();
    }

private:
    KeptFiles kept_;
    double startedMs_ = 0;
    double lastSaveMs_ = 0;
    bool restoring_ = false;
};

}  // namespace drelk
