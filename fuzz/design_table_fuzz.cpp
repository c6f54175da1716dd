// Any bytes as the design table "datebase.txt", then the calculate command
// with one fixed, valid set of inputs (a 5, Rвх 75, gain 8, wavelengths 1 and
// 2, d 12), once with each decimal separator and a second time over the
// first one's leftovers.
//
// Every run completes or stops with one of the program's own messages (a
// conversion error must quote a text that stands in the table or the state),
// and every number the program wrote is well formed: no "inf", "nan" or "-0".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::ProgramDir::Get().WriteTable(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const char sep : {'.', ','}) {
        kv::DesignState s = kvfuzz::FreshState();
        kvfuzz::SetExample(s);
        const kvfuzz::Typed typed;
        kvfuzz::CheckedCalculate(s, sep, typed);
        kvfuzz::CheckedCalculate(s, sep, typed);
    }
    return 0;
}
