#pragma once
/// Reading a file that came from outside the game (content, a script, a save, a picture) without
/// trusting what sits at its path: only a regular file is read (a link to one is fine), never a
/// FIFO, device or folder (opening a FIFO would wait for a writer forever, /dev/zero would never
/// end), and never more than the caller's limit. Every reader of such files goes through here.
#include <cstddef>
#include <string>

namespace drelk {

/// What a read found.
enum class FileReadResult {
    Ok,
    Missing,     ///< nothing at the path (or a link that leads nowhere)
    NotRegular,  ///< a folder, FIFO, socket or device
    TooLarge,    ///< more bytes than the limit
    Failed,      ///< could not be opened or read (permissions, a link loop, I/O)
};

/// Reads the whole of the regular file at `path` into `out` (replacing it), at most `maxBytes`.
/// On anything but Ok, `out` is left empty and `problem` says why in a few words ("is a FIFO,
/// not a file", "is larger than 16 MB"), ready to follow the file's name in a message.
[[nodiscard]] FileReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& out,
                                             std::string& problem);

/// True when nothing is at `path`, or a regular file (through links) is: what a file the game
/// will open for writing may be. A FIFO, folder, device or a dangling or looping link is not.
bool IsRegularFileOrAbsent(const std::string& path);

/// True when `path` (absolute, or relative to the working folder) lies inside `folder` once
/// links and ".." are resolved, as far as they exist. Never throws.
bool StaysInside(const std::string& folder, const std::string& path);

/// `bytes` as a short size for messages: "512 bytes", "16 MB".
std::string ByteSizeText(std::size_t bytes);

}  // namespace drelk
