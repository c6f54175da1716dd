// The program reads "datebase.txt" from its own folder: a folder that holds
// a given design table under that name.
#pragma once

#include <string>
#include <vector>

namespace kvnec {

class TableDir {
public:
    // The folder of `file` when it is named datebase.txt, else a scratch
    // folder with a copy. Throws when the file does not exist.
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
