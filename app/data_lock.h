#pragma once
// One data folder, one running game: the stale copy of a second game would write its old values
// over the progress the other one saves. The owner holds an advisory lock on `<dir>/drelk.lock`
// for its whole run; the kernel lets go of it when the process ends in any way (a kill
// included), so a crash never leaves the folder locked.
#include <string>

namespace drelk {

class DataFolderLock {
public:
    /// Takes the folder's lock. False when another process holds it (`why` names it) or the lock
    /// file cannot be made (`why` says why; the caller decides whether to go on).
    [[nodiscard]] bool Take(const std::string& dir, std::string& why, bool& heldByAnother);

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace drelk
