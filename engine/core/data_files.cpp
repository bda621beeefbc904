#include "engine/core/data_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace drelk::DataFiles {

namespace {

std::string Reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// The offset just past the last newline of the file (0 when it has none).
bool EndOfLastLine(int fd, std::uint64_t size, std::uint64_t& end, std::string& why) {
    constexpr std::uint64_t kChunk = 4096;
    std::vector<char> chunk(kChunk);
    std::uint64_t at = size;
    while (at > 0) {
        const std::uint64_t n = at < kChunk ? at : kChunk;
        at -= n;
        const ssize_t got = ::pread(fd, chunk.data(), n, static_cast<off_t>(at));
        if (got != static_cast<ssize_t>(n)) {
            why = Reason("reading back", got < 0 ? errno : EIO);
            return false;
        }
        for (std::uint64_t i = n; i > 0; --i) {
            if (chunk[i - 1] == '\n') {
                end = at + i;
                return true;
            }
        }
    }
    end = 0;
    return true;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes, std::string& why) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = Reason("writing", n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void Close(int fd) {
    if (fd >= 0) ::close(fd);
}

bool WriteWhole(const std::string& path, std::string_view bytes, std::string& why) {
    const std::string temp = path + ".tmp";
    // O_EXCL with O_NOFOLLOW: the temporary name is always a new plain file of ours. A leftover
    // (a killed run's, or a link planted there) is removed first; unlink takes the link itself.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temp.c_str(), kFlags, 0644);
    if (fd < 0 && errno == EEXIST) {
        ::unlink(temp.c_str());
        fd = ::open(temp.c_str(), kFlags, 0644);
    }
    if (fd < 0) {
        why = Reason("cannot create " + temp, errno);
        return false;
    }
    std::string writeWhy;
    bool ok = WriteAll(fd, bytes, writeWhy);
    // A full disk often shows only when the data reaches the disk: synced before the rename, so
    // a short file is never put in place of a good one.
    if (ok && ::fsync(fd) != 0) {
        writeWhy = Reason("syncing", errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        writeWhy = Reason("closing", errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        why = "cannot write " + path + " (" + writeWhy + ")";
        return false;
    }
    // rename replaces a link at `path` with the new file; it never writes through it.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        why = Reason("cannot replace " + path, errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

int OpenForAppend(const std::string& path, std::uint64_t& size, std::string& why) {
    size = 0;
    // O_NONBLOCK: a FIFO planted at the name must not hang the open (it is refused below).
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        why = errno == ELOOP ? path + " is a symbolic link; it is not followed" : Reason("cannot open " + path, errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = path + " is not a regular file";
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    size = static_cast<std::uint64_t>(st.st_size);
    if (size > 0) {
        char last = 0;
        if (::pread(fd, &last, 1, static_cast<off_t>(size - 1)) == 1 && last != '\n') {
            // Torn by a kill or a full disk: the fragment is no record, and a line appended to it
            // would be lost with it.
            std::uint64_t end = 0;
            if (!EndOfLastLine(fd, size, end, why) || ::ftruncate(fd, static_cast<off_t>(end)) != 0) {
                if (why.empty()) why = Reason("cannot repair the last line of " + path, errno);
                ::close(fd);
                return -1;
            }
            size = end;
        }
    }
    return fd;
}

}  // namespace drelk::DataFiles
