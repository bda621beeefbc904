/*
 * Reads whole files into memory under a size limit and answers questions about what sits at a
 * path. ReadRegularFile checks the path before opening, the descriptor after opening and the
 * running size while reading, and hands the text over only once all of it has arrived. StaysInside
 * and IsRegularFileOrAbsent open nothing: their answers describe the moment of the call, and the
 * file system may change afterwards.
 */
#include "engine/core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace drelk {

namespace {

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a FIFO, not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    return "is not a regular file";
}

}  // namespace

// Only exact multiples are shortened, so no size is rounded: 2048 gives "2 KB", but 1536 stays
// "1536 bytes".
std::string ByteSizeText(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

FileReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& out, std::string& problem) {
    out.clear();
    problem.clear();
    // Look before opening: open() itself blocks on a FIFO with no writer.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Copied at once, because later library calls may overwrite errno.
        const int err = errno;
        // ENOTDIR means that a parent in the path is itself a file, as in "a.txt/b", so nothing
        // can exist there.
        if (err == ENOENT || err == ENOTDIR) {
            struct stat link {};
            // stat follows links and lstat does not: when only lstat succeeds, the link is there
            // but its target is not.
            problem = ::lstat(path.c_str(), &link) == 0 ? "is a link that leads nowhere" : "does not exist";
            return FileReadResult::Missing;
        }
        problem = err == ELOOP ? "is a link in a loop" : std::string("cannot be read: ") + std::strerror(err);
        return FileReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = KindOf(st.st_mode);
        return FileReadResult::NotRegular;
    }
    // A file of exactly maxBytes still passes, here and in the loop below.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        problem = "is larger than " + ByteSizeText(maxBytes);
        return FileReadResult::TooLarge;
    }
    // Non-blocking, and checked again once open: the path may have been swapped for a FIFO
    // between the look and the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = std::string("cannot be read: ") + std::strerror(errno);
        return FileReadResult::Failed;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        problem = ::fstat(fd, &opened) == 0 ? KindOf(opened.st_mode) : "cannot be read";
        ::close(fd);
        return FileReadResult::NotRegular;
    }
    std::string text;
    // Only a head start for the buffer; the loop reads to the end of the file whatever size was
    // reported.
    text.reserve(static_cast<std::size_t>(opened.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the call before it read anything, so the same read is tried
            // again.
            if (errno == EINTR) continue;
            problem = std::string("cannot be read: ") + std::strerror(errno);
            ::close(fd);
            return FileReadResult::Failed;
        }
        // A file that grows while it is read is held to the same limit.
        if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
            problem = "is larger than " + ByteSizeText(maxBytes);
            ::close(fd);
            return FileReadResult::TooLarge;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // The only place that fills out, so each earlier return leaves it empty.
    out = std::move(text);
    return FileReadResult::Ok;
}

bool StaysInside(const std::string& folder, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // weakly_canonical resolves links in the part that exists and tidies the rest by text, so a
    // path not yet created can be tested too.
    const fs::path f = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) return false;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return false;
    auto fi = f.begin(), pi = p.begin();
    // Compared part by part, not as text, so "/data" does not contain "/database". The empty part
    // left by a trailing slash ends the walk, and the folder counts as inside itself.
    for (; fi != f.end() && !fi->empty(); ++fi, ++pi)
        if (pi == p.end() || *fi != *pi) return false;
    return true;
}

bool IsRegularFileOrAbsent(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    // Other errors, such as a link loop or a denied parent folder, leave it unknown what is there,
    // so the answer is no.
    if (errno != ENOENT) return false;
    struct stat link {};
    return ::lstat(path.c_str(), &link) != 0;  // a dangling link is not "absent"
}

}  // namespace drelk
