/*
 * Turns a design into one line of text, either from the six typed inputs or from a saved model's
 * name, and reads the gain field as a number. File titles fix the point as separator, while shown
 * titles take it from the caller. Where a title prints the design's own tau, the text comes from
 * one helper, so it has the same digits in each.
 */
#include "nec/design_title.h"

#include "calc/number_text.h"
#include "calc/numbers.h"

namespace kvnec {

namespace {

std::string Tau(const Design& d, char separator)
{
    return kv::GeneralText(d.tauShown, 5, separator);
}

}  // namespace

std::string FileTitle(const Inputs& in)
{
    // The typed digits stay text and are not parsed, so a title repeats what was entered.
    const auto p = [](const std::string& typed) { return kv::WithSeparator(typed, '.'); };
    return "Kvarnis LPDA a=" + p(in.radius) + " Rin=" + p(in.inputResistance) + " G=" + p(in.gain) +
        " lambda=" + p(in.lambdaMin) + ".." + p(in.lambdaMax) + " d=" + p(in.tubeDiameter);
}

std::string FileTitle(const std::string& modelName, const Design& d)
{
    return "Kvarnis LPDA " + modelName + " tau=" + Tau(d, '.') + " N=" + std::to_string(d.dipoles.size());
}

std::string ShownTitle(const Inputs& in, const Design& d, TitleWords words, char separator, GainField gain)
{
    const bool ru = words == TitleWords::Russian;
    const auto t = [separator](const std::string& typed) { return kv::WithSeparator(typed, separator); };
    const std::string mm = ru ? " мм" : " mm";
    // A gain field that carries tau gets no unit, and the design's own tau is left out further
    // down so that it does not appear twice.
    const std::string gainPart =
        gain == GainField::Tau ? "tau " + t(in.gain) : (ru ? "КУ " : "gain ") + t(in.gain) + (ru ? " дБ" : " dB");
    return "a " + t(in.radius) + mm + ", Rвх " + t(in.inputResistance) + (ru ? " Ом, " : " ohm, ") + gainPart + ", λ " +
        t(in.lambdaMin) + "…" + t(in.lambdaMax) + (ru ? " м" : " m") + ", d " + t(in.tubeDiameter) + mm + ": " +
        (gain == GainField::Tau ? std::string() : "tau " + Tau(d, separator) + ", ") + "N " +
        std::to_string(d.dipoles.size());
}

std::string ShownTitle(const std::string& modelName, const Design& d, char separator)
{
    return modelName + ": tau " + Tau(d, separator) + ", N " + std::to_string(d.dipoles.size());
}

std::optional<double> GainAsked(const Inputs& in, GainField gain)
{
    if (gain == GainField::Tau)
        return std::nullopt;
    // The text is brought to the point first, because the parser is told to expect just that.
    return static_cast<double>(kv::ParseNumber(kv::WithSeparator(in.gain, '.'), '.'));
}

}  // namespace kvnec
