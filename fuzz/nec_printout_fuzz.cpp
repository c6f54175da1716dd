// nec2c's printout from any bytes, read as the sweep and the pattern cuts
// read it: a std::runtime_error or figures, never a crash, a hang or
// undefined behaviour; every frequency read has all it needs.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_support.h"
#include "nec/pattern.h"
#include "nec/printout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        for (const kvnec::FrequencyResult& r : kvnec::ParseNecOutput(text)) {
            kvfuzz::Require(r.hasZin && r.hasForward && r.hasBackward && r.hasAverage, "a frequency read whole");
        }
    } catch (const std::runtime_error&) { }
    try {
        kvnec::ParsePatternCuts(text);
    } catch (const std::runtime_error&) { }
    return 0;
}
