/*
 * Finds which of a fixed set of files changed, by comparing each one's presence, size and hash
 * with what was noted last time. TakeAsKept sets that baseline after a restore; without it, the
 * first TakeChanges reports each file it can read as new. TakeChanges moves the baseline as it
 * reports, so a change is handed out once and the caller must save it then.
 */
#include "app/kept_files.h"

#include <functional>
#include <string_view>
#include <utility>

#include "engine/core/file_read.h"
#include "platform/engine.h"

namespace drelk {

namespace {
enum class Read { Ok, Gone, TooLarge };
Read ReadKept(const std::string& path, std::string& bytes) {
    std::string problem;
    bytes.clear();
    switch (ReadRegularFile(path, KeptFiles::kMaxKeptBytes, bytes, problem)) {
        case FileReadResult::Ok: return Read::Ok;
        case FileReadResult::Missing: return Read::Gone;
        default: break;
    }
    // Larger than allowed, or not a regular file: keep what storage has.
    bytes.clear();
    return Read::TooLarge;
}
}  // namespace

// seen_ is sized from paths_, which is declared first and so already holds the moved list;
// seen_[i] belongs to paths_[i].
KeptFiles::KeptFiles(std::vector<std::string> paths) : paths_(std::move(paths)), seen_(paths_.size()) {}

void KeptFiles::TakeAsKept() {
    std::string bytes;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        Seen& s = seen_[i];
        const Read r = ReadKept(paths_[i], bytes);
        if (r == Read::TooLarge) continue;
        s.present = r == Read::Ok;
        s.size = bytes.size();
        s.hash = std::hash<std::string_view>{}(bytes);
    }
}

std::vector<KeptFiles::Change> KeptFiles::TakeChanges() {
    std::vector<Change> out;
    std::string bytes;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        Seen& s = seen_[i];
        const Read r = ReadKept(paths_[i], bytes);
        if (r == Read::TooLarge) {
            if (!s.warned) Debug::LogWarning("storage: " + paths_[i] + " is too large to keep; its last kept copy stays");
            s.warned = true;
            continue;
        }
        if (r == Read::Gone) {
            if (s.present) out.push_back({paths_[i], true, {}});
            // The reset also clears warned, so a file that comes back too large is logged again.
            s = Seen{};
            continue;
        }
        const std::size_t hash = std::hash<std::string_view>{}(bytes);
        if (s.present && s.size == bytes.size() && s.hash == hash) continue;
        s.present = true;
        s.size = bytes.size();
        s.hash = hash;
        out.push_back({paths_[i], false, std::move(bytes)});
        bytes = std::string();
    }
    return out;
}

}  // namespace drelk
