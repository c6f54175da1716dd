// A design table in a folder of its own, as the calculate command reads it,
// and the worked example made with it: shared by the tests of the NEC rules,
// of nec2c's runs and of the table.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "nec/design.h"
#include "nec/table.h"

namespace kvtest {

// A scratch folder that holds one design table as "datebase.txt".
class TableFolder {
public:
    explicit TableFolder(const std::vector<std::string>& lines)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvarnis-nec-test-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data()))
            throw std::runtime_error("mkdtemp");
        dir_ = buf.data();
        kvnec::WriteTableFile(dir_ + "/datebase.txt", lines);
    }
    ~TableFolder() { std::filesystem::remove_all(dir_); }
    const std::string& dir() const { return dir_; }
    std::string file() const { return dir_ + "/datebase.txt"; }

private:
    std::string dir_;
};

// The worked example: tau 0.8, lambda 1..2 m, a 5 mm, Rвх 75, d 12 mm.
inline kvnec::Design ExampleDesign(const TableFolder& sweep)
{
    return kvnec::MakeDesign({"5", "75", "0.8", "1", "2", "12"}, sweep.dir());
}

}  // namespace kvtest
