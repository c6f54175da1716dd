// The program reads "datebase.txt" from its own folder: a folder that holds
// a given design table under that name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kvnec {

// The largest design table read: the table's 144 lines take a few KiB.
inline constexpr std::size_t kLargestTableBytes = 1u << 20;

// The design table a program in the binaries' folder (kvarnis-nec,
// kvarnis-check) finds beside the program's own installation
// (KVNEC_TABLE_FROM_BIN from its folder): <prefix>/bin/kvarnis-nec reads
// <prefix>/lib/kvarnis/datebase.txt, and build/bin/kvarnis-nec the build's
// copy in build/lib/kvarnis, the build folder being laid out alike. A program
// elsewhere (a test's) uses the source tree's.
std::string DefaultTable();

class TableDir {
public:
    // The folder of `file` when it is named datebase.txt, else a scratch
    // folder with a copy. The file is read first, as a regular file of at
    // most kLargestTableBytes; throws when it is not one.
    explicit TableDir(const std::string& file);
    // A scratch folder holding these lines as the table (Windows-1251, CR LF).
    static TableDir WithLines(const std::vector<std::string>& lines);

    TableDir(TableDir&& other) noexcept;
    TableDir(const TableDir&) = delete;
    TableDir& operator=(const TableDir&) = delete;
    TableDir& operator=(TableDir&&) = delete;
    ~TableDir();  // removes a scratch folder

    std::string dir;
    std::string File() const { return dir + "/datebase.txt"; }

private:
    TableDir() = default;
    void MakeScratch();
    std::string scratch_;
};

}  // namespace kvnec
