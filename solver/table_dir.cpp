/*
 * Gives a design table a folder where it is called datebase.txt. A file already so named is used
 * where it lies; any other is copied into a fresh scratch folder, and WithLines makes one for
 * lines given directly. scratch_ is set only when such a folder was made, and the destructor
 * removes nothing else.
 */
#include "solver/table_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "solver/table.h"

namespace kvnec {

namespace fs = std::filesystem;

TableDir::TableDir(const std::string& file)
{
    if (!fs::exists(file)) throw std::runtime_error("no design table at " + file);
    const fs::path p = fs::absolute(file);
    if (p.filename() == "datebase.txt") {
        dir = p.parent_path().string();
        return;
    }
    MakeScratch();
    fs::copy_file(p, fs::path(dir) / "datebase.txt");
}

TableDir TableDir::WithLines(const std::vector<std::string>& lines)
{
    TableDir t;
    t.MakeScratch();
    WriteTableFile(t.File(), lines);
    return t;
}

TableDir::TableDir(TableDir&& other) noexcept : dir(std::move(other.dir)), scratch_(std::move(other.scratch_))
{
    // The moved-from object must own nothing, or its destructor would delete the folder the new
    // one uses.
    other.scratch_.clear();
}

void TableDir::MakeScratch()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvarnis-table-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make a scratch folder under " + pattern);
    dir = scratch_ = buf.data();
}

TableDir::~TableDir()
{
    if (!scratch_.empty()) {
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }
}

}  // namespace kvnec
