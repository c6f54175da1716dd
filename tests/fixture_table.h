// The design table that the tests, the fuzzers and the benchmarks share, as
// the program's own writer makes it: keys 50, 100, 200 and 400, gains 5 to
// 12 dB, tau = (G + c) / 10 with c = 0.5 below 6 dB and 0 from 6 dB on. So
// the worked example's 8 dB gives tau 0.8, and from 6 dB on a gain of 10 tau
// gives that tau (9,99999 dB: tau 0.999999, about 1.2 million dipoles for a
// band of 2:1). tests/data/datebase.txt is this table as a file; a core test
// keeps the two the same.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "calc/design_table.h"
#include "output/saved_form.h"

namespace kvtest {

inline kv::DesignBlock FixtureBlock(std::string key)
{
    return {std::move(key), {"блок", "", "свободно", "x", "1,5", "", "-", "#", "конец"},
        {"5", "6", "7", "7,5", "8", "9", "10", "12"}, "99", {"10", "10", "10", "10", "10,0", "10", "10", "10"}, "1",
        {"0,5", "0", "0", "0", "0", "0", "0", "0"}};
}

inline std::array<kv::DesignBlock, kv::layout::kBlocks> FixtureBlocks()
{
    return {FixtureBlock("50"), FixtureBlock("100"), FixtureBlock("200"), FixtureBlock("400")};
}

// The fixture as the file holds it: Windows-1251, CR LF after every line.
inline std::string FixtureTableBytes()
{
    return kv::SavedLines(kv::DesignTableLines(FixtureBlocks()), kv::FinalLineBreak::Written);
}

}  // namespace kvtest
