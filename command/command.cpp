// The calculate command. Every value passes between the steps as text: a step
// reads the text where it stands, computes in extended precision through
// kv::ext (which raises the three arithmetic errors), rounds and writes text
// back, so a stop leaves exactly what the steps before it wrote.
#include "command/command.h"

#include <climits>
#include <cmath>
#include <new>

#include "calc/design_table.h"
#include "calc/dimensioning.h"
#include "calc/errors.h"
#include "calc/tau_choice.h"
#include "calc/wire_model.h"
#include "output/files.h"
#include "output/model_text.h"

namespace kv {

using ext::Ext;

std::uint64_t EstimatedTableBytes(std::int64_t n)
{
    if (n <= 0)
        return 0;
    const auto rows = static_cast<std::uint64_t>(n);
    // A cell is a string object; the few texts longer than its in-place
    // buffer take heap memory too, allowed for on average.
    constexpr std::uint64_t kCell = sizeof(std::string) + 8;
    // A wire line holds eight cells with ", " each, on the heap.
    constexpr std::uint64_t kModelLine = sizeof(std::string) + 8 * 12 + 16;
    const std::uint64_t wire = (4 * rows + 1) * 9 * kCell;
    const std::uint64_t element = (rows + 1) * 3 * kCell;
    const std::uint64_t model = (4 * rows + 14) * kModelLine;
    return wire + element + model;
}

void RequireMemory(std::uint64_t bytes, const std::function<std::uint64_t()>& probe)
{
    const std::uint64_t available = probe ? probe() : AvailableMemory();
    if (bytes > available)
        throw OutOfMemoryError();
}

namespace {

class Command {
public:
    Command(DesignState& state, const CalcEnvironment& env)
        : s_(state),
          env_(env),
          numbers_(env.decimalSeparator),
          table_(state.designTable, numbers_)
    { }

    CalcOutcome Run();

private:
    static CalcOutcome Message(std::string text) { return {CalcOutcome::Kind::MessageBox, std::move(text)}; }

    bool CheckInputsUnifySeparators(CalcOutcome& stop);
    bool DiameterFits(CalcOutcome& stop);
    void LoadDesignTable();
    void OrderWavelengths();
    void CheckTablesFit(const ArrayValues& v) const;

    DesignState& s_;
    const CalcEnvironment& env_;
    const DecimalText numbers_;
    const TableReader table_;
};

// No field may be empty; every "," and then every "." becomes the separator,
// so that either one typed reads as a fraction.
bool Command::CheckInputsUnifySeparators(CalcOutcome& stop)
{
    const std::string separator(1, numbers_.Separator());
    for (const InputCaption& input : kInputCaptions) {
        std::string& field = s_.inputs.*input.field;
        if (field.empty()) {
            stop = Message("Введите значение " + std::string(input.caption));
            return false;
        }
        field = ReplaceAll(field, ",", separator);
        field = ReplaceAll(field, ".", separator);
    }
    return true;
}

// The dipoles must fit the tubes they are fixed to: 2a <= d.
bool Command::DiameterFits(CalcOutcome& stop)
{
    const Ext a = numbers_.Num(s_.inputs.radius);
    const Ext d = numbers_.Num(s_.inputs.tubeDiameter);
    if (ext::Mul(2, a) > d) {
        stop = Message("Диаметр вибраторов не должен превышать диаметр трубок двухпроводной линии");
        return false;
    }
    return true;
}

// A fresh design table from the program's folder (or the bytes the program
// carries); its fractions are written with a comma, which becomes the user's
// separator in lines 0..143.
void Command::LoadDesignTable()
{
    s_.designTable = {};
    s_.designTable = env_.designTableBytes != nullptr ? DesignTable(*env_.designTableBytes)
                                                      : ReadDesignTableFile(env_.programDir + "/datebase.txt");
    s_.designTable.Normalise(numbers_.Separator());
}

// The smaller wavelength goes first. The longer field takes the shorter's
// text as it stands; the shorter takes the kept value freshly written.
void Command::OrderWavelengths()
{
    const Ext lambdaMin = numbers_.Num(s_.inputs.lambdaMin);
    const Ext lambdaMax = numbers_.Num(s_.inputs.lambdaMax);
    if (lambdaMin > lambdaMax) {
        const Ext kept = lambdaMax;
        s_.inputs.lambdaMax = s_.inputs.lambdaMin;
        s_.inputs.lambdaMin = numbers_.Text(kept);
    }
}

// The tables must fit into memory before they grow.
void Command::CheckTablesFit(const ArrayValues& v) const
{
    // A count beyond 32 bits would leave a wrapped N of a few dipoles: a
    // design for another antenna. No table of that many rows can be held.
    if (v.dipoles != v.n)
        throw OutOfMemoryError();
    const std::int64_t n = v.n;
    if (n <= 0)
        return;
    // The wire table's row count is a 32-bit integer.
    if (4 * n + 1 > INT_MAX)
        throw OutOfMemoryError();
    RequireMemory(EstimatedTableBytes(n), env_.availableMemory);
}

CalcOutcome Command::Run()
{
    CalcOutcome stop;
    if (!CheckInputsUnifySeparators(stop) || !DiameterFits(stop))
        return stop;
    // The results take the entry colour before the load and can be edited
    // once it has succeeded.
    for (ResultField* field : s_.results.All())
        field->entryColour = true;
    LoadDesignTable();
    for (ResultField* field : s_.results.All())
        field->enabled = true;

    const KeyBlock block = ChooseKeyBlock(table_, SlendernessEstimate(s_.inputs, numbers_));
    if (auto message = GainOutsideBlock(table_, block, s_.inputs.gain, numbers_))
        return Message(std::move(*message));
    OrderWavelengths();
    const Ext tau = ChooseTau(table_, block, s_.inputs.gain, numbers_);

    const ArrayValues v = DimensionArrayShowingTauAndN(s_, tau, block.key, numbers_);
    CheckTablesFit(v);
    ResetTables(s_, v.n, numbers_);
    BuildArms(s_, v, numbers_);
    ShowLengthImpedanceSpacing(s_, v, numbers_);
    PlaceSecondConductor(s_, v.n, numbers_);

    WireRowsToPoints(s_.wires, v.n);
    BuildModelText(s_, v.n, numbers_.Separator());
    s_.canSave = true;
    return {};
}

}  // namespace

CalcOutcome Calculate(DesignState& state, const CalcEnvironment& env)
{
    // The tables keep only what this design needs; what a larger one before
    // took goes back to the system, whether the command completes or stops.
    struct GiveBack {
        ~GiveBack() { GiveBackFreeMemory(); }
    } giveBack;
    // When memory has run out, even a failure's text may not fit: the outer
    // handler answers with a text that needs no allocation.
    try {
        try {
            return Command(state, env).Run();
        } catch (const std::bad_alloc& e) {
            // Memory ran out while the tables grew: what they hold is of no
            // use and would leave too little for anything else, the window's
            // repaint included. They go back to their heading rows and row 1,
            // as a new calculation starts them, and give the memory back.
            state.wires.Release(1);
            state.elements.Release(2);
            std::vector<std::string>().swap(state.modelLines);
            return {CalcOutcome::Kind::ErrorBox, ErrorBoxTextFor(e)};
        } catch (const std::exception& e) {
            return {CalcOutcome::Kind::ErrorBox, ErrorBoxTextFor(e)};
        }
    } catch (const std::bad_alloc&) {
        return {CalcOutcome::Kind::ErrorBox, ErrorBoxText(OutOfMemoryError::kText)};
    }
}

}  // namespace kv
