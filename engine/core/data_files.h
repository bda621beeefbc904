#pragma once
/// Files the game writes in its data folder (and pictures it saves), written so that a kill, a
/// full disk or a planted link never leaves a broken file or writes outside the folder.
///
/// Promises:
///  - No call follows a symbolic link at the file's own name: a link planted where the game keeps
///    a file is refused (append) or replaced by a plain file (whole-file writes), never written
///    through. (Links among the parent folders are the user's own choice and are followed.)
///  - Only regular files are written: a FIFO or a device at the name is refused, never waited on.
///  - Failures come back as false with a one-line reason in `why`; nothing throws.
/// POSIX only (desktop and the web's emulated file system); main thread only.
#include <cstdint>
#include <string>
#include <string_view>

namespace drelk::DataFiles {

/// Writes `bytes` as the whole of `path`: into `<path>.tmp` (created fresh, exclusively, never
/// through a link; a stale one from a killed run is removed first), synced, then renamed over
/// `path`. Either the old file or the complete new one is there afterwards, whatever happens;
/// on failure the temporary file is removed and `path` is untouched.
[[nodiscard]] bool WriteWhole(const std::string& path, std::string_view bytes, std::string& why);

/// Opens `path` for appending (created when absent, mode 0644) without following a link at its
/// name and only when it is a regular file. A last line left torn by a kill or a full disk (no
/// final newline) is cut off, so the next line starts clean. Returns the descriptor, or -1 with
/// `why` set. `size` gets the file's length after the repair.
[[nodiscard]] int OpenForAppend(const std::string& path, std::uint64_t& size, std::string& why);

/// Writes all of `bytes` to `fd`; false with `why` on a short or failed write.
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes, std::string& why);

/// Closes a descriptor from OpenForAppend (-1 is ignored).
void Close(int fd);

}  // namespace drelk::DataFiles
