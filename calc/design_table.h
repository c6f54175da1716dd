// The design table "datebase.txt": its layout, the one writer of its lines,
// and the table a calculation reads, held as the file's bytes.
//
// Four key blocks of 36 lines; in block k (k = 0..3) line S + r, S = 36k,
// holds the block key (r = 0, an integer: the ratio of arm length to dipole
// radius the block is made for), free text (r = 1..9), the gain breakpoints
// G_0..G_7 in dB (r = 10..17, rising), the stop value of the tau loop
// (r = 18), the divisors m_0..m_7 (r = 19..26), a line read only when the
// stop value does not exceed the gain (r = 27) and the addends c_0..c_7
// (r = 28..35). From G_i up to the next breakpoint tau = (G + c_i) / m_i.
// Fractions are written with a comma.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

namespace layout {
inline constexpr int kBlocks = 4;
inline constexpr std::int64_t kBlockLines = 36;
inline constexpr std::int64_t kLines = kBlocks * kBlockLines;  // 144: the lines a load normalises
// A block's segments: from breakpoint G_i up to G_(i+1), tau = (G + c_i) / m_i.
// Segment 7 starts at the last breakpoint G_7 and serves that gain alone.
inline constexpr int kSegments = 8;  // breakpoints, divisors and addends per block
inline constexpr int kFreeLines = 9;
// Offsets within a block.
inline constexpr std::int64_t kKey = 0;
inline constexpr std::int64_t kFirstFree = 1;
inline constexpr std::int64_t kBreakpoints = 10;
inline constexpr std::int64_t kStop = 18;
inline constexpr std::int64_t kDivisors = 19;
inline constexpr std::int64_t kStopDivisor = 27;  // the divisor the tau loop reads after a stop value not above G
inline constexpr std::int64_t kAddends = 28;
}  // namespace layout

// Line numbers of the table's parts. A block is named by its first line
// (BlockStart), as the tau choice keeps it; i counts segments 0..7.
constexpr std::int64_t BlockStart(int block)
{
    return layout::kBlockLines * block;
}
constexpr std::int64_t KeyLine(std::int64_t blockStart)
{
    return blockStart + layout::kKey;
}
constexpr std::int64_t BreakpointLine(std::int64_t blockStart, std::int64_t i)
{
    return blockStart + layout::kBreakpoints + i;
}
constexpr std::int64_t LastBreakpointLine(std::int64_t blockStart)
{
    return BreakpointLine(blockStart, layout::kSegments - 1);
}
constexpr std::int64_t StopLine(std::int64_t blockStart)
{
    return blockStart + layout::kStop;
}
constexpr std::int64_t DivisorLine(std::int64_t blockStart, std::int64_t i)
{
    return blockStart + layout::kDivisors + i;
}
constexpr std::int64_t AddendLine(std::int64_t blockStart, std::int64_t i)
{
    return blockStart + layout::kAddends + i;
}

// One key block as texts (UTF-8), in the file's own form (decimal commas).
struct DesignBlock {
    std::string key;
    std::vector<std::string> notes;  // the free lines, at most nine; missing ones are empty
    std::array<std::string, layout::kSegments> breakpoints;
    std::string stop;
    std::array<std::string, layout::kSegments> divisors;
    std::string stopDivisor;
    std::array<std::string, layout::kSegments> addends;
};

// The 144 lines of a table of four blocks, in the file's order. Throws
// std::invalid_argument for a block of more than nine free lines.
std::vector<std::string> DesignTableLines(const std::array<DesignBlock, layout::kBlocks>& blocks);

// A loaded design table. It keeps the file's bytes and finds a line when it is
// asked for, so that a table costs little more memory than its file, however
// many or long its lines: only the lines 0..143 and the few the tau loop walks
// through after them are ever read.
//
// Lines follow the file's rules: CR LF, a lone LF and a lone CR each end a
// line; a final line without a break counts; a break at the very end adds no
// empty line; a NUL byte ends the text. A line is given as UTF-8, decoded from
// Windows-1251, and stored as read, without trimming.
class DesignTable {
public:
    DesignTable() = default;
    explicit DesignTable(std::string bytes);

    std::size_t size() const { return lineCount_; }
    bool empty() const { return lineCount_ == 0; }
    void clear() { *this = DesignTable(); }

    // Line n (n < size()), with every "," of lines 0..143 turned into the
    // decimal separator once Normalise has run.
    std::string operator[](std::size_t n) const;
    // The same, for any n: ListIndexError(n) when there is no line n.
    std::string Line(std::int64_t n) const;

    // The load's normalisation: every "," of the lines 0..143 reads as
    // `separator` from now on (later lines stay as they are). Throws
    // ListIndexError(size()) when the table has fewer than 144 lines.
    void Normalise(char separator);

private:
    // Where a line starts: one every kMarkLines lines and one at least every
    // kMarkBytes bytes, so that finding a line reads only a few kilobytes.
    struct Mark {
        std::uint64_t line;
        std::uint64_t offset;
    };
    static constexpr std::uint64_t kMarkLines = 256;
    static constexpr std::uint64_t kMarkBytes = 4096;

    std::string_view RawLine(std::size_t n) const;

    std::string bytes_;
    std::vector<Mark> marks_;
    std::size_t lineCount_ = 0;
    bool normalised_ = false;
    char separator_ = ',';
};

}  // namespace kv
