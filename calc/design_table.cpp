/*
 * Builds the design table's lines from key blocks and, separately, reads lines back out of a
 * table's raw bytes. The constructor keeps the bytes whole and records sparse marks, pairs of line
 * number and offset, from which a read scans forward to its line. Decoding and the separator
 * change happen at each read, so Normalise only stores state and must come before cells are parsed
 * as numbers.
 */
#include "calc/design_table.h"

#include <algorithm>
#include <stdexcept>

#include "calc/cp1251.h"
#include "calc/errors.h"

namespace kv {

std::vector<std::string> DesignTableLines(const std::array<DesignBlock, layout::kBlocks>& blocks)
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(layout::kLines));
    for (const DesignBlock& b : blocks) {
        if (b.notes.size() > layout::kFreeLines)
            throw std::invalid_argument("a key block has at most nine free lines");
        lines.push_back(b.key);
        // Short notes are padded with empty lines so that the breakpoints start at the same offset
        // in each block.
        for (std::size_t i = 0; i < layout::kFreeLines; ++i)
            lines.push_back(i < b.notes.size() ? b.notes[i] : std::string());
        lines.insert(lines.end(), b.breakpoints.begin(), b.breakpoints.end());
        lines.push_back(b.stop);
        lines.insert(lines.end(), b.divisors.begin(), b.divisors.end());
        lines.push_back(b.stopDivisor);
        lines.insert(lines.end(), b.addends.begin(), b.addends.end());
    }
    return lines;
}

namespace {

// The offset just past the line break at `at` (CR LF counts as one break).
std::size_t PastBreak(std::string_view bytes, std::size_t at)
{
    // A lone CR or LF is one break, so LF CR counts as two.
    return at + ((bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ? 2 : 1);
}

}  // namespace

DesignTable::DesignTable(std::string bytes)
    : bytes_(std::move(bytes))
{
    const std::size_t nul = bytes_.find('\0');
    if (nul != std::string::npos)
        bytes_.resize(nul);

    const std::string_view text = bytes_;
    std::uint64_t line = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The byte limit adds marks among long lines, which the line limit alone would leave far
        // apart.
        if (marks_.empty() || line - marks_.back().line >= kMarkLines || pos - marks_.back().offset >= kMarkBytes)
            marks_.push_back({line, pos});
        const std::size_t brk = text.find_first_of("\r\n", pos);
        ++line;
        // A break at the very end opens no further line: "a\r\nb\r\n" counts 2, "a\n\nb" counts 3.
        pos = brk == std::string_view::npos ? text.size() : PastBreak(text, brk);
    }
    lineCount_ = static_cast<std::size_t>(line);
}

std::string_view DesignTable::RawLine(std::size_t n) const
{
    const std::string_view text = bytes_;
    // The last mark at or before line n, then forward over the lines between.
    const auto after = std::upper_bound(marks_.begin(), marks_.end(), static_cast<std::uint64_t>(n),
        [](std::uint64_t line, const Mark& m) { return line < m.line; });
    const Mark& mark = *(after - 1);
    std::size_t pos = static_cast<std::size_t>(mark.offset);
    for (std::uint64_t line = mark.line; line < n; ++line)
        pos = PastBreak(text, text.find_first_of("\r\n", pos));
    const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    return text.substr(pos, end - pos);
}

std::string DesignTable::operator[](std::size_t n) const
{
    std::string line = DecodeCp1251(RawLine(n));
    // ReplaceAll of "," by the one-character separator, in place: a long line
    // is not copied again.
    if (normalised_ && n < static_cast<std::size_t>(layout::kLines))
        std::replace(line.begin(), line.end(), ',', separator_);
    return line;
}

std::string DesignTable::Line(std::int64_t n) const
{
    if (n < 0 || static_cast<std::uint64_t>(n) >= lineCount_)
        throw ListIndexError(n);
    return (*this)[static_cast<std::size_t>(n)];
}

void DesignTable::Normalise(char separator)
{
    normalised_ = true;
    separator_ = separator;
    // The index reported is the first absent line: a table of 100 lines reports 100.
    if (lineCount_ < static_cast<std::size_t>(layout::kLines))
        throw ListIndexError(static_cast<std::int64_t>(lineCount_));
}

}  // namespace kv
