/*
 * Finds the design table to use and provides a folder that holds it as datebase.txt. A TableDir
 * either points at the user's own folder or owns a scratch folder, and a non-empty scratch_ is
 * what marks the second case.
 */
#include "nec2c/table_dir.h"

#include <filesystem>
#include <stdexcept>

#include "nec/table.h"
#include "nec/text_file.h"
#include "runner/program.h"

#ifndef KVNEC_SOURCE_TABLE
#define KVNEC_SOURCE_TABLE "data/datebase.txt"
#endif
#ifndef KVNEC_TABLE_FROM_BIN
#define KVNEC_TABLE_FROM_BIN "../lib/kvarnis/datebase.txt"
#endif

namespace kvnec {

std::string DefaultTable()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed = (exe.parent_path() / KVNEC_TABLE_FROM_BIN).lexically_normal();
        // With an error code, a failed lookup counts as absent and falls through to the source
        // tree's path.
        if (fs::exists(installed, ec))
            return installed.string();
    }
    return KVNEC_SOURCE_TABLE;
}

namespace fs = std::filesystem;

TableDir::TableDir(const std::string& file)
{
    // Read and bounded before anything is made: a folder, a FIFO or a huge
    // file is refused here, with no scratch folder behind.
    const std::string bytes = ReadTextFile(file, kLargestTableBytes, "the design table");
    const fs::path p = fs::absolute(file);
    // The folder is used in place and scratch_ stays empty, so the destructor leaves it alone.
    if (p.filename() == "datebase.txt") {
        dir = p.parent_path().string();
        return;
    }
    MakeScratch();
    try {
        WriteTextFile(File(), bytes);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the folder is removed by
        // hand.
        RemoveScratchFolder(scratch_);
        throw;
    }
}

TableDir TableDir::WithLines(const std::vector<std::string>& lines)
{
    TableDir t;
    t.MakeScratch();
    WriteTableFile(t.File(), lines);
    return t;
}

TableDir::TableDir(TableDir&& other) noexcept
    : dir(std::move(other.dir)),
      scratch_(std::move(other.scratch_))
{
    // A moved-from string need not be empty; cleared, it keeps the old object from removing the
    // folder now owned by the new one.
    other.scratch_.clear();
}

void TableDir::MakeScratch()
{
    dir = scratch_ = MakeScratchFolder("kvarnis-table-");
}

TableDir::~TableDir()
{
    if (!scratch_.empty())
        RemoveScratchFolder(scratch_);
}

}  // namespace kvnec
