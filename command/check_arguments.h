// kvarnis-check's command line, as the main window writes it and the check
// program reads it: a saved model, or the six inputs of a calculation as
// options named here once, in the window's order, each value as it was typed
// ("," or "." as the decimal separator):
//   kvarnis-check [FILE.maa]
//   kvarnis-check --radius 1,4 --rin 75 --gain 11,5 --lambda-min 1 --lambda-max 2 --tube 8
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "calc/state.h"

namespace kv {

inline constexpr std::string_view kCheckProgramName = "kvarnis-check";

// One of the six options: "--" + name, then the value.
struct CheckOption {
    std::string DesignInputs::*field;
    std::string_view name;       // "radius": the option --radius
    std::string_view valueName;  // "A", as the help shows it: --radius <A>
    std::string_view help;       // "dipole radius a, mm"
};
inline constexpr std::array<CheckOption, 6> kCheckOptions = {{
    {&DesignInputs::radius, "radius", "A", "dipole radius a, mm"},
    {&DesignInputs::inputResistance, "rin", "R", "input resistance Rвх, ohm"},
    {&DesignInputs::gain, "gain", "G", "the gain asked for, dB"},
    {&DesignInputs::lambdaMin, "lambda-min", "L1", "the band's shortest wavelength, m"},
    {&DesignInputs::lambdaMax, "lambda-max", "L2", "the band's longest wavelength, m"},
    {&DesignInputs::tubeDiameter, "tube", "D", "tube diameter d of the two-wire line, mm"},
}};

// The arguments that hand `inputs` to kvarnis-check, twelve in all: inputs
// radius "1,4", rin "75", ... give {"--radius", "1,4", "--rin", "75", ...}.
inline std::vector<std::string> CheckArguments(const DesignInputs& inputs)
{
    std::vector<std::string> arguments;
    for (const CheckOption& option : kCheckOptions) {
        arguments.push_back("--" + std::string(option.name));
        arguments.push_back(inputs.*option.field);
    }
    return arguments;
}

}  // namespace kv
