// The whole calculate command over what a person can type: the fuzz bytes are
// a session (see kvfuzz::Session) of the six input fields, hand edits of input
// fields, element cells and result fields, and calculations, at least two on
// the same state, with a fixed valid design table.
//
// Every calculation completes or stops with one of the program's own
// messages, and every text the program wrote is one of its numbers: no "inf",
// "nan" or "-0". Texts the person typed may hold anything.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::UseValidTable();
    kvfuzz::Session session(std::string_view(reinterpret_cast<const char*>(data), size));
    session.Play(4);
    return 0;
}
