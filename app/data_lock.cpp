#include "app/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace drelk {

bool DataFolderLock::Take(const std::string& dir, std::string& why, bool& heldByAnother) {
    heldByAnother = false;
    const std::string path = dir + "/drelk.lock";
    // Never through a link, never a FIFO: the lock file is ours alone.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    // A read-only folder still has its lock file from earlier runs; a lock needs no write access.
    if (fd < 0 && (errno == EROFS || errno == EACCES)) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = path + " is not a regular file";
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            heldByAnother = true;
            why = "another running game uses this data folder";
        } else {
            why = "cannot lock " + path + ": " + std::strerror(error);
        }
        ::close(fd);
        return false;
    }
    // Nothing is written into it: the lock is the whole message, and an empty file costs no
    // space on a full disk.
    fd_ = fd;
    return true;
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

}  // namespace drelk
