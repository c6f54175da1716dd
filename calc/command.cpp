// The calculate command (Button1Click): checks and normalises the inputs,
// loads the design table, chooses tau, dimensions the log-periodic array,
// builds the wire table and the model text.
//
// Every value passes between the steps as text: a step parses the text where
// it stands, computes in extended precision through kv::ext (which raises the
// three arithmetic errors), rounds and writes text back. The formulas are the
// LPDA design relations of Carrel (tau, sigma, cot alpha = 4 sigma / (1 - tau),
// the average dipole impedance Za = 120 (ln(l/a) - 2.25) and the feeder
// impedance from the relative spacing), evaluated in the order their
// parentheses show.
#include "calc/command.h"

#include <climits>
#include <cmath>
#include <new>

#include "calc/design_table.h"
#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/numbers.h"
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

namespace {

class Command {
public:
    Command(DesignState& state, const CalcEnvironment& env)
        : s_(state), env_(env), sep_(env.decimalSeparator), sepText_(1, env.decimalSeparator)
    {
    }

    CalcOutcome Run();

private:
    Ext Num(std::string_view text) const { return ParseNumber(text, sep_); }
    std::string Text(Ext value) const { return FormatNumber(value, sep_); }
    // RoundToDigits of an extended result: narrowed to double first.
    static double Round(Ext value, std::int8_t digit) { return RoundToDigits(ext::ToDouble(value), digit); }

    std::string Line(std::int64_t n) const { return s_.designTable.Line(n); }
    Ext LineNum(std::int64_t n) const { return Num(Line(n)); }

    std::string& Edit(int n) { return *FindEdit(s_, "Edit" + FormatInteger(n)); }
    ResultField& Result(int n) { return *FindResultField(s_, "Edit" + FormatInteger(n)); }

    static CalcOutcome Message(std::string text) { return {CalcOutcome::Kind::MessageBox, std::move(text)}; }

    // Steps of the command; each answers a message when a check stops it.
    bool InputsPresent(CalcOutcome& stop);
    bool DiameterFits(CalcOutcome& stop);
    void LoadDesignTable();
    Ext SlendernessEstimate();
    void ChooseKeyBlock(Ext g);
    bool GainInRange(CalcOutcome& stop);
    void OrderWavelengths();
    void ChooseTau();
    void Dimension();
    void CheckMemoryFor(std::int64_t n) const;
    void ResetTables();
    void ArmRows();
    void LengthWidthSpacing();
    void LineSpacing();

    DesignState& s_;
    const CalcEnvironment& env_;
    const char sep_;
    const std::string sepText_;

    // Carried between the steps of one calculation.
    std::int64_t blockStart_ = 0;  // S, the first line of the chosen key block
    Ext blockKey_ = 50;
    Ext tau_ = 0;
    Ext sigma_ = 0;
    double cotAlpha_ = 0;
    std::int64_t dipoles_ = 0;  // the rounded count before it is cut to 32 bits
    std::int32_t n_ = 0;
};

// Step 1: no field empty; every "," and then every "." becomes the separator.
bool Command::InputsPresent(CalcOutcome& stop)
{
    for (int n = 0; n <= 5; ++n) {
        std::string& field = Edit(n);
        if (field.empty()) {
            const LabelInfo* label = FindLabel("label" + FormatInteger(n));
            stop = Message("Введите значение " + std::string(label->caption));
            return false;
        }
        field = ReplaceAll(field, ",", sepText_);
        field = ReplaceAll(field, ".", sepText_);
    }
    return true;
}

// Step 2: the dipole diameter 2a must not exceed the tube diameter d.
bool Command::DiameterFits(CalcOutcome& stop)
{
    const Ext a = Num(s_.Edit0);
    const Ext d = Num(s_.Edit5);
    if (ext::Mul(2, a) > d) {
        stop = Message("Диаметр вибраторов не должен превышать диаметр трубок двухпроводной линии");
        return false;
    }
    return true;
}

// Step 4: a fresh design table from the program's folder, lines 0..143 with
// "," turned into the decimal separator.
void Command::LoadDesignTable()
{
    s_.designTable = {};
    s_.designTable = ReadDesignTableFile(env_.programDir + "/datebase.txt");
    s_.designTable.Normalise(sep_);
}

// Step 6: g = sqrt((lambda_min * 37500) * lambda_max) / a, the ratio of arm
// length to radius that the key blocks are tabulated for.
Ext Command::SlendernessEstimate()
{
    const Ext lambdaMin = Num(s_.Edit3);
    const Ext lambdaMax = Num(s_.Edit4);
    const Ext root = ext::Sqrt(ext::Mul(ext::Mul(lambdaMin, 37500), lambdaMax));
    return ext::Div(root, Num(s_.Edit0));
}

// Step 7: the block whose key lies nearest to g; on a tie the earlier block.
// Block 0 keeps the key 50 whatever its key line holds.
void Command::ChooseKeyBlock(Ext g)
{
    blockKey_ = 50;
    blockStart_ = 0;
    Ext best = std::fabs(ext::Sub(g, LineNum(0)));
    for (int k = 1; k < table::kBlocks; ++k) {
        const std::int64_t key = table::kBlockLines * k + table::kKey;
        const Ext dk = std::fabs(ext::Sub(g, LineNum(key)));
        if (dk < best) {
            blockStart_ = table::kBlockLines * k;
            blockKey_ = ParseInteger(Line(key));
            best = dk;
        }
    }
}

// Step 8: G_0 <= gain <= G_7 of the chosen block.
bool Command::GainInRange(CalcOutcome& stop)
{
    const std::int64_t first = blockStart_ + table::kBreakpoints;
    const std::int64_t last = first + table::kSegments - 1;
    bool inside = !(Num(s_.Edit2) < LineNum(first));
    if (inside)
        inside = !(Num(s_.Edit2) > LineNum(last));
    if (!inside) {
        stop = Message("Попробуйте выбрать КУ в пределах " + Line(first) + " - " + Line(last) + " дБ");
        return false;
    }
    return true;
}

// Step 9: the smaller wavelength goes into Edit3. Edit4 takes Edit3's text as
// it stands; Edit3 takes the kept value freshly formatted.
void Command::OrderWavelengths()
{
    const Ext lambdaMin = Num(s_.Edit3);
    const Ext lambdaMax = Num(s_.Edit4);
    if (lambdaMin > lambdaMax) {
        const Ext kept = lambdaMax;
        s_.Edit4 = s_.Edit3;
        s_.Edit3 = Text(kept);
    }
}

// Step 10: tau = (G + c_i) / m_i for the last breakpoint G_i not above G. The
// loop has no bound of its own: at G = G_7 it goes on past line S + 17 for as
// long as the tested lines read as numbers not above G.
void Command::ChooseTau()
{
    const std::int64_t s = blockStart_;
    for (std::int64_t i = 0;; ++i) {
        const Ext breakpoint = LineNum(s + table::kBreakpoints + i);
        if (!(breakpoint <= Num(s_.Edit2)))
            break;
        const Ext sum = ext::Add(Num(s_.Edit2), LineNum(s + table::kAddends + i));
        tau_ = ext::Div(sum, LineNum(s + table::kDivisors + i));
    }
}

// Steps 11 (sigma, N, cot alpha, tau and N shown) of the calculation.
void Command::Dimension()
{
    // Relative spacing from tau (Carrel's optimum-sigma line).
    sigma_ = ext::Sub(ext::Mul(tau_, 0.625L), 0.375L);

    // Number of dipoles: the band widened by the factor 1 / 0.6 must be covered
    // by ratios of tau, N = ln(B) / ln(1 / tau) + 1.
    const Ext a = ext::Div(Num(s_.Edit4), 0.6L);
    const Ext b = ext::Div(a, Num(s_.Edit3));
    const Ext u = ext::Ln(b);
    const Ext v = ext::Ln(ext::Div(1, tau_));
    // N is held in 32 bits: the low 32 bits of the rounded value. The whole
    // value is kept for the memory check of step 12.
    dipoles_ = RoundToInteger(ext::Add(ext::Div(u, v), 1));
    n_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(dipoles_)));

    // Apex cotangent, cot alpha = 4 sigma / (1 - tau).
    cotAlpha_ = Round(ext::Div(ext::Mul(sigma_, 4), ext::Sub(1, tau_)), -5);

    Result(21).text = Text(Round(tau_, -5));
    Result(22).text = Text(n_);
}

// The tables must fit into memory before they grow.
void Command::CheckMemoryFor(std::int64_t n) const
{
    // A count beyond 32 bits would leave a wrapped N of a few dipoles: a
    // design for another antenna. No table of that many rows can be held.
    if (dipoles_ != n_)
        throw OutOfMemoryError();
    if (n <= 0)
        return;
    // The wire table's row count is a 32-bit integer.
    if (4 * n + 1 > INT_MAX)
        throw OutOfMemoryError();
    const std::uint64_t available = env_.availableMemory ? env_.availableMemory() : AvailableMemory();
    if (EstimatedTableBytes(n) > available)
        throw OutOfMemoryError();
}

// Step 5 of the dimensioning: the wire table cut to its heading and given 4N
// initialised rows; the element table cut to its heading and row 1.
void Command::ResetTables()
{
    TextGrid& wire = s_.StringGrid2;
    TextGrid& element = s_.StringGrid4;
    const std::int64_t n = n_;

    wire.SetRowCount(1);
    element.SetRowCount(2);
    if (n <= 0)
        return;
    const std::int64_t wires = 4 * n;
    wire.Reserve(wires + 1);
    element.Reserve(n + 1);

    // Radii in metres: the dipoles a / 1000, the line's tubes d / 2000.
    const std::string dipoleRadius = Text(ext::Div(Num(s_.Edit0), 1000));
    const std::string tubeRadius = Text(ext::Div(Num(s_.Edit5), 2000));
    for (std::int64_t r = 1; r <= wires; ++r) {
        wire.SetRowCount(static_cast<int>(r + 1));
        for (int c = 1; c <= 6; ++c)
            wire.SetCell(c, r, "0");
        wire.SetCell(0, r, Text(static_cast<Ext>(r)));
        wire.SetCell(8, r, "-1");
        wire.SetCell(7, r, r <= 2 * n ? dipoleRadius : tubeRadius);
    }
}

// Steps 6 to 8 of the dimensioning with the wire model's arm, mirror and line
// rows. Each arm length and distance is computed from the text stored for the
// dipole before it.
void Command::ArmRows()
{
    TextGrid& wire = s_.StringGrid2;
    TextGrid& element = s_.StringGrid4;
    const std::int64_t n = n_;

    // Step 6: l_1 = lambda_max / 4, p_1 = l_1 * cot alpha, then each dipole
    // tau times the one before. With N <= 0 there is no arm row to hold them.
    std::string l = Text(Round(ext::Mul(Num(s_.Edit4), 0.25L), -5));
    if (n >= 1)
        wire.SetCell(3, 1, l);
    std::string p = Text(Round(ext::Mul(Num(l), static_cast<Ext>(cotAlpha_)), -5));
    if (n >= 1)
        wire.SetCell(1, 1, p);
    for (std::int64_t k = 2; k <= n; ++k) {
        l = Text(Round(ext::Mul(Num(wire.Cell(3, k - 1)), tau_), -5));
        wire.SetCell(3, k, l);
        p = Text(Round(ext::Mul(Num(wire.Cell(1, k - 1)), tau_), -5));
        wire.SetCell(1, k, p);
    }

    // Step 7: distances from the largest dipole, x_k = -(p_k - p_1).
    const Ext xRef = Num(n >= 1 ? wire.Cell(1, 1) : p);
    const std::string firstArm = Text(Round(ext::Mul(Num(s_.Edit4), 0.25L), -5));
    for (std::int64_t k = 1; k <= n; ++k) {
        wire.SetCell(1, k, Text(Round(ext::Sub(Num(wire.Cell(1, k)), xRef), -5)));
        wire.SetCell(1, k, Text(ext::Mul(Num(wire.Cell(1, k)), -1)));
        const std::string x = wire.Cell(1, k);
        wire.SetCell(4, k, x);

        element.SetCell(0, k, Text(static_cast<Ext>(k)));
        element.SetCell(2, k, x);

        // Even dipoles point to -Z on the first conductor: the sign is added
        // to the text. An arm that rounds to nothing stays "0", never "-0".
        if (k % 2 == 0 && wire.Cell(3, k) != "0")
            wire.SetCell(3, k, "-" + wire.Cell(3, k));
        // The mirror arm on the second conductor.
        const std::int64_t mirror = n + k;
        for (int c = 1; c <= 8; ++c) {
            if (c == 3 || c == 6)
                wire.SetCell(c, mirror, Text(ext::Mul(Num(wire.Cell(c, k)), -1)));
            else
                wire.SetCell(c, mirror, wire.Cell(c, k));
        }

        element.SetCell(1, 1, firstArm);
    }

    // Step 8: the element table takes rows 2..N in, with their arm lengths,
    // and the line pieces between neighbouring dipoles on both conductors.
    for (std::int64_t k = 2; k <= n; ++k) {
        element.SetRowCount(static_cast<int>(k + 1));
        element.SetCell(1, k, Text(Round(ext::Mul(Num(element.Cell(1, k - 1)), tau_), -5)));

        const std::int64_t second = 2 * n - 1 + k;
        const std::int64_t first = 3 * n - 2 + k;
        wire.SetCell(1, second, Text(Round(Num(wire.Cell(1, k - 1)), -5)));
        wire.SetCell(1, first, Text(Round(Num(wire.Cell(1, k - 1)), -5)));
        wire.SetCell(4, second, Text(Round(Num(wire.Cell(1, k)), -5)));
        wire.SetCell(4, first, Text(Round(Num(wire.Cell(1, k)), -5)));
    }
}

// Steps 9 to 12 of the dimensioning: L, W and D.
void Command::LengthWidthSpacing()
{
    // Q from the input resistance and the average dipole impedance
    // Za = 120 (ln(key) - 2.25) of the chosen block.
    const Ext q = ext::Div(ext::Div(ext::Mul(ext::Sqrt(tau_), Num(s_.Edit1)), 8), sigma_);
    const Ext za = ext::Mul(ext::Sub(ext::Ln(blockKey_), 2.25L), 120);
    const Ext bigQ = ext::Div(q, za);

    // Antenna length: the last dipole's distance plus one dipole diameter.
    const Ext diameter = ext::Div(ext::Mul(Num(s_.Edit0), 2), 1000);
    const double length = Round(ext::Add(diameter, Num(s_.StringGrid4.Cell(2, n_))), -3);
    Result(23).text = Text(length);

    // Feeder impedance W = (sqrt(Q^2 + 1) + Q) * Rin.
    const Ext factorW = ext::Add(ext::Sqrt(ext::Add(ext::Mul(bigQ, bigQ), 1)), bigQ);
    const double w = Round(ext::Mul(factorW, Num(s_.Edit1)), 0);
    Result(24).text = Text(w);

    // Tube spacing D = d * cosh(Z / 120) of a two-wire line of impedance Z,
    // from the unrounded Z.
    const Ext factorZ = ext::Add(ext::Sqrt(ext::Add(ext::Mul(bigQ, bigQ), 1)), bigQ);
    const Ext z = ext::Mul(factorZ, Num(s_.Edit1));
    const Ext e1 = ext::Exp(ext::Div(z, 120));
    const Ext factorE = ext::Add(ext::Sqrt(ext::Add(ext::Mul(bigQ, bigQ), 1)), bigQ);
    const Ext e2 = ext::Exp(ext::Div(ext::Mul(factorE, -Num(s_.Edit1)), 120));
    const double spacing = Round(ext::Div(ext::Mul(ext::Add(e2, e1), Num(s_.Edit5)), 2), -2);
    Result(25).text = Text(spacing);
}

// Step 13 of the dimensioning: the second conductor at Y = D / 1000 and the
// two cross wires.
void Command::LineSpacing()
{
    TextGrid& wire = s_.StringGrid2;
    const std::int64_t n = n_;
    const std::string dm = Text(ext::Div(Num(s_.Edit25.text), 1000));
    for (std::int64_t r = n + 1; r <= 3 * n - 1; ++r) {
        wire.SetCell(2, r, dm);
        wire.SetCell(5, r, dm);
    }
    wire.SetCell(2, 4 * n - 1, dm);
    wire.SetCell(2, 4 * n, dm);
    wire.SetCell(1, 4 * n, wire.Cell(1, n));
    wire.SetCell(4, 4 * n, wire.Cell(1, n));
}

CalcOutcome Command::Run()
{
    CalcOutcome stop;
    // 1-2: inputs present and normalised; diameter check.
    if (!InputsPresent(stop) || !DiameterFits(stop))
        return stop;
    // 3: result fields get the window colour.
    for (int n = 21; n <= 25; ++n)
        Result(n).windowColour = true;
    // 4: design table.
    LoadDesignTable();
    // 5: result fields enabled.
    for (int n = 21; n <= 25; ++n)
        Result(n).enabled = true;
    // 6-8: slenderness, key block, gain range.
    const Ext g = SlendernessEstimate();
    ChooseKeyBlock(g);
    if (!GainInRange(stop))
        return stop;
    // 9-10: wavelength order, tau.
    OrderWavelengths();
    ChooseTau();
    // 11: sigma, N, cot alpha; tau and N shown.
    Dimension();
    // 12: element table and wire table.
    CheckMemoryFor(n_);
    ResetTables();
    ArmRows();
    // 13: L, W, D.
    LengthWidthSpacing();
    // 14: Y values and cross wires.
    LineSpacing();
    // 15: model text.
    BuildModelText(s_, n_, sep_);
    // 16: save enabled.
    s_.button2Enabled = true;
    return {};
}

}  // namespace

CalcOutcome Calculate(DesignState& state, const CalcEnvironment& env)
{
    // When memory has run out, even an error's text may not fit: the outer
    // handler answers with a text short enough to need no allocation.
    try {
        try {
            return Command(state, env).Run();
        } catch (const Error& e) {
            return {CalcOutcome::Kind::ErrorBox, ErrorBoxText(e.what())};
        }
    } catch (const std::bad_alloc&) {
        return {CalcOutcome::Kind::ErrorBox, ErrorBoxText(OutOfMemoryError::kText)};
    }
}

}  // namespace kv
