// A saved .maa model from any bytes, read back as the maa command reads it:
// the model, the design it is taken for, the solver's deck and the doubts
// about it, without running the solver.
//
// Every refusal is a std::runtime_error whose message stays short (a bad
// line is quoted by a prefix only); a model that is read has only finite
// values within what a model can mean, and its deck stays within the
// solver's segment limit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_support.h"
#include "nec/deck.h"
#include "nec/maa.h"
#include "nec/printout.h"

namespace {

void RequireShort(const std::runtime_error& e)
{
    kvfuzz::Require(std::string(e.what()).size() < 400, "a refusal quotes a short prefix only", e.what());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kvnec::kMaaLargestBytes)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    kvnec::MaaModel model;
    try {
        model = kvnec::ParseMaa(bytes);
    } catch (const std::runtime_error& e) {
        RequireShort(e);
        return 0;
    }
    kvfuzz::Require(model.mhz >= kvnec::kMaaLowestMhz && model.mhz <= kvnec::kMaaHighestMhz, "frequency in range");
    kvfuzz::Require(!model.wires.empty() && model.wires.size() <= static_cast<std::size_t>(kvnec::kMaxSegments),
        "wire count in range");
    for (const kvnec::MaaWire& w : model.wires) {
        kvfuzz::Require(std::isfinite(w.Length()) && w.radius > 0, "a wire of finite length and positive radius");
    }
    try {
        const kvnec::Design design = kvnec::DesignOfSavedModel(model);
        const kvnec::Deck deck = kvnec::WriteMaaDeck(model, design, kvnec::SolverSettings{});
        kvfuzz::Require(deck.totalSegments >= 1 && deck.totalSegments <= kvnec::kMaxSegments, "segments in range");
        kvfuzz::Require(kvnec::SegmentsOfDeck(deck.text) == deck.totalSegments, "the deck's wire cards");
        kvnec::ThinWireDoubts(model, deck, {}, '.');
    } catch (const std::runtime_error& e) {
        RequireShort(e);
    }
    return 0;
}
