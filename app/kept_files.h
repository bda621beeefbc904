#pragma once
// A few files the game writes that must outlast the process where the file system does not (the
// browser's page memory): which of them changed since they were last kept. Changes are found
// by their bytes, not their times, so a file rewritten with the same size within a second (the
// games file after one flag) still counts.
//
//   KeptFiles kept({dir + "/analytics.jsonl", dir + "/games.json"});
//   ... restore the files from storage ...; kept.TakeAsKept();
//   for (const KeptFiles::Change& c : kept.TakeChanges()) save or remove c.path in storage;
#include <cstddef>
#include <string>
#include <vector>

namespace drelk {

class KeptFiles {
public:
    explicit KeptFiles(std::vector<std::string> paths);

    struct Change {
        std::string path;
        bool removed = false;  ///< the file is gone (or cannot be read)
        std::string bytes;     ///< the file's bytes now (empty when removed)
    };
    /// The files as they are now count as kept (after a restore from storage).
    void TakeAsKept();
    /// Every file whose bytes differ from when it was last kept, and every kept file that is
    /// gone; from then on each counts as kept as it is now. A file larger than kMaxKeptBytes is
    /// left out (and says so once in the log).
    std::vector<Change> TakeChanges();

    const std::vector<std::string>& paths() const { return paths_; }

    static constexpr std::size_t kMaxKeptBytes = 4u << 20;

private:
    struct Seen {
        bool present = false;
        std::size_t size = 0;
        std::size_t hash = 0;
        bool warned = false;
    };
    std::vector<std::string> paths_;
    std::vector<Seen> seen_;
};

}  // namespace drelk
