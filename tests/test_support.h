// Helpers shared by the tests: temporary folders, files, and a small
// generator of design tables.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc/cp1251.h"
#include "calc/design_table.h"
#include "calc/errors.h"
#include "calc/grid.h"
#include "calc/state.h"
#include "command/command.h"
#include "output/files.h"
#include "tests/fixture_table.h"

namespace kvtest {

// The address sanitizer keeps freed memory aside, has an allocator of its own
// and maps terabytes of shadow: malloc's counts, resident memory and
// address-space limits say nothing under it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// WebAssembly under node: one process (no fork, no process limits), a
// memory that never shrinks, and file names that node takes as UTF-8 text.
#if defined(__EMSCRIPTEN__)
inline constexpr bool kWebAssembly = true;
#else
inline constexpr bool kWebAssembly = false;
#endif

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvarnis-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs the test body with the current directory set to `dir`, restoring it
// afterwards.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& dir)
        : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~ScopedCwd()
    {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path old_;
};

// The six input fields in their order: a, Rвх, КУ, lambda min, lambda max, d.
using Inputs = std::array<std::string, 6>;
// The worked example: a 5 mm, Rвх 75, 8 dB (tau 0.8 with the default table),
// wavelengths 1 and 2 m, d 12 mm.
inline const Inputs kExample = {"5", "75", "8", "1", "2", "12"};

inline void SetInputs(kv::DesignState& s, const Inputs& in)
{
    for (std::size_t i = 0; i < in.size(); ++i)
        s.inputs.*kv::kInputCaptions[i].field = in[i];
}

// Every row of a grid, as texts, up to its row count.
using Rows = std::vector<std::vector<std::string>>;
inline Rows GridRows(const kv::TextGrid& grid)
{
    Rows rows;
    for (int r = 0; r < grid.RowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < grid.ColCount(); ++c)
            row.push_back(grid.Cell(c, r));
        rows.push_back(row);
    }
    return rows;
}

// The bytes this process has handed to write(2) and its kin so far
// ("wchar" of /proc/self/io).
inline std::uint64_t BytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    throw std::runtime_error("no wchar in /proc/self/io");
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// The message of a design table that cannot be read, or "(no failure)".
inline std::string OpenFailure(const std::string& path)
{
    try {
        kv::ReadDesignTableFile(path);
    } catch (const kv::FileError& e) {
        return e.what();
    }
    return "(no failure)";
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // In blocks through the stream buffer, not a character at a time: the
    // files of the save tests are tens of MB, and the tests' code may be
    // built unoptimised and instrumented.
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

// A whole design table: the fixture's four blocks, changed as a test needs,
// then any extra lines.
struct Table {
    std::array<kv::DesignBlock, kv::layout::kBlocks> blocks = FixtureBlocks();
    std::vector<std::string> extra;
    std::size_t keepLines = SIZE_MAX;  // lines kept from the start (a short file)
    std::string lineBreak = "\r\n";
    bool finalBreak = true;

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines = kv::DesignTableLines(blocks);
        lines.insert(lines.end(), extra.begin(), extra.end());
        if (lines.size() > keepLines)
            lines.resize(keepLines);
        return lines;
    }

    // The file's bytes, Windows-1251.
    std::string Bytes() const
    {
        const std::vector<std::string> lines = Lines();
        std::string out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            out += kv::EncodeCp1251(lines[i]);
            if (i + 1 < lines.size() || finalBreak)
                out += lineBreak;
        }
        return out;
    }

    void WriteTo(const std::string& dir) const { WriteBytes(dir + "/datebase.txt", Bytes()); }
};

}  // namespace kvtest
