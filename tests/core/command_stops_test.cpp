// Every way the calculate command can stop, as one table: the inputs, the
// design table, how the command ends, and exactly what had been written by
// then. Each case starts from a window that already holds texts of its own
// ("old..." markers), so that every change shows.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "calc/numbers.h"
#include "command/command.h"
#include "tests/test_support.h"

namespace {

using kv::CalcOutcome;
using Kind = CalcOutcome::Kind;
using kvtest::GridRows;
using kvtest::Inputs;
using kvtest::kExample;
using kvtest::Rows;
using Results = std::array<std::string, 5>;

// Markers for the five result fields in the order tau, dipoleCount, length, lineImpedance,
// tubeSpacing, the order in which the test lists its field pointers. Each text is different, so a
// value written to the wrong field cannot pass unnoticed.
const Results kOldResults = {"old21", "old22", "old23", "old24", "old25"};
const Rows kOldElements = {{"No", "l,м", "X,м"}, {"old", "old", "old"}};
// The element table of the worked example once it is full. With tau = 0.8 each length is 0.8 times
// the one before, and each step in X is half the length it starts from: 0.25 + 0.5 * 0.4 = 0.45,
// then 0.45 + 0.5 * 0.32 = 0.61. A run that stops after both tables are filled must leave exactly
// these rows.
const Rows kExampleElements = {
    {"No", "l,м", "X,м"},
    {"1", "0.5", "0"},
    {"2", "0.4", "0.25"},
    {"3", "0.32", "0.45"},
    {"4", "0.256", "0.61"},
    {"5", "0.2048", "0.738"},
    {"6", "0.16384", "0.8404"},
};

// How far the result fields had come when the run stopped. BeforeColour expects neither
// entryColour nor enabled, Coloured only the first, Enabled both. The design table is loaded
// between the two changes, so a missing or short table ends at Coloured.
enum class Step { BeforeColour, Coloured, Enabled };

// One stop of the command: what goes in, and everything that must stand afterwards. The cases use
// designated initializers, which must follow the order of declaration here, so a new member
// belongs where its designator will be written. Members with a default describe the ordinary case
// and are left out of most entries.
struct StopCase {
    const char* name;
    Inputs inputs;
    // Handed to the command as the decimal separator. The expected texts depend on it: with '.'
    // the input "6,5" comes back as "6.5", with ',' the input "2.5" comes back as "2,5".
    char separator = '.';
    // Runs before the table is written to disk, so its changes reach the command through the file.
    // It is not called when noFile is set.
    std::function<void(kvtest::Table&)> table = nullptr;  // changes to the fixture table
    bool noFile = false;
    // Runs after the markers and inputs are in place and before the element table is recorded, so
    // what it changes counts as part of the untouched state.
    std::function<void(kv::DesignState&)> window = nullptr;  // changes to the window before the run
    Kind kind;
    // Compared as a whole, not as a fragment, so it must hold the quotes and the input text as
    // they stood after the separator was rewritten.
    std::string text;  // %DIR% stands for the program's folder
    // What stands afterwards.
    Inputs inputsAfter;
    Step step;
    // Size of the table held after the run: 0 when the file could not be opened, so the old table
    // is gone even then, 143 for the shortened one, which stays loaded although reading index 143
    // stopped the run, and 144 after a full load.
    std::size_t designTableLines;  // 1: the old table untouched
    // The fields are written one after another, so a late stop leaves a mixture. A bad input
    // resistance gives {"0.8", "6", "old23", "old24", "old25"}: tau and the dipole count are new,
    // the other three still old.
    Results results = kOldResults;
    // The default stands for the rows recorded just before the run, not for a fixed table, so a
    // case that only changes the window need not repeat them.
    std::optional<Rows> elements = std::nullopt;  // nullopt: untouched
    // A count of zero or more is compared with the row count alone, not with cell contents. It is
    // the heading plus four wires for each dipole: 4 * 6 + 1 = 25 for the worked example and 4 * 2
    // + 1 = 9 for two dipoles. With N = 0 or N = -4 the heading is all that remains.
    int wireRows = -1;                            // -1: untouched
};

// A copy of the inputs with field n replaced. The parameter is taken by value, so kExample itself
// stays as it is and calls can be nested to change two fields. n counts as the Edit numbers do: 0
// radius, 1 input resistance, 2 gain, 3 and 4 the shortest and longest wavelength, 5 tube
// diameter. It must lie in 0 to 5, as nothing here checks it.
Inputs With(Inputs in, int n, std::string text)
{
    in[static_cast<std::size_t>(n)] = std::move(text);
    return in;
}

// The cases follow the order in which the command works: empty fields, conversions, loading the
// table, slenderness, gain range, tau, dimensioning. The expected step therefore never goes back
// from one entry to the next. Tau is the gain over the divisor for it, so the cases choose tau
// through divisors[4]: at 8 dB, "8" gives 1, "6,4" gives 1.25 and "2,5" gives 3.2.
const std::vector<StopCase>& StopCases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Some expected texts come from arithmetic on the inputs. With both wavelengths
    // negative the second length is -0.25 * 0.8 = -0.2, and the minus sign put before it for the
    // mirrored half makes "--0.2". With the heading "1" read as the last position and a radius of
    // 5 mm, the length is 5 * 2 / 1000 + 1 = 1.01.
    static const std::vector<StopCase> cases = {
        // An empty field; the fields before it are rewritten, those after untouched.
        {.name = "AllFieldsEmpty",
            .inputs = {"", "", "", "", "", ""},
            .kind = Kind::MessageBox,
            .text = "Введите значение a, мм",
            .inputsAfter = {"", "", "", "", "", ""},
            .step = Step::BeforeColour,
            .designTableLines = 1},
        {.name = "EmptyLambdaMin",
            .inputs = {"2.5", "7.5", "1,5", "", "2.0", "5,0"},
            .separator = ',',
            .kind = Kind::MessageBox,
            .text = "Введите значение min lambda, м",
            .inputsAfter = {"2,5", "7,5", "1,5", "", "2.0", "5,0"},
            .step = Step::BeforeColour,
            .designTableLines = 1},
        {.name = "SpacesAreNotEmpty",
            .inputs = {"5", "75", "8", "1", "2", "  "},
            .kind = Kind::ErrorBox,
            .text = "'  ' is not a valid floating point value.",
            .inputsAfter = {"5", "75", "8", "1", "2", "  "},
            .step = Step::BeforeColour,
            .designTableLines = 1},
        // Conversions of a and d, then the diameter check.
        {.name = "GroupedNumberInEdit0",
            .inputs = With(kExample, 0, "1.000,5"),
            .kind = Kind::ErrorBox,
            .text = "'1.000.5' is not a valid floating point value.",
            .inputsAfter = With(kExample, 0, "1.000.5"),
            .step = Step::BeforeColour,
            .designTableLines = 1},
        {.name = "WordInEdit5",
            .inputs = With(With(kExample, 5, "abc"), 0, "x"),
            .kind = Kind::ErrorBox,
            .text = "'x' is not a valid floating point value.",
            .inputsAfter = With(With(kExample, 5, "abc"), 0, "x"),
            .step = Step::BeforeColour,
            .designTableLines = 1},
        {.name = "NotANumberEdit5",
            .inputs = With(kExample, 5, "1,2,"),
            .separator = ',',
            .kind = Kind::ErrorBox,
            .text = "'1,2,' is not a valid floating point value.",
            .inputsAfter = With(kExample, 5, "1,2,"),
            .step = Step::BeforeColour,
            .designTableLines = 1},
        {.name = "DipolesThickerThanTubes",
            .inputs = With(With(kExample, 0, "6,5"), 5, "12.9"),
            .kind = Kind::MessageBox,
            .text = "Диаметр вибраторов не должен превышать диаметр трубок двухпроводной линии",
            .inputsAfter = With(With(kExample, 0, "6.5"), 5, "12.9"),
            .step = Step::BeforeColour,
            .designTableLines = 1},
        // The design table load.
        {.name = "NoDesignTable",
            .inputs = kExample,
            .noFile = true,
            .kind = Kind::ErrorBox,
            .text = "Cannot open file \"%DIR%/datebase.txt\". No such file or directory.",
            .inputsAfter = kExample,
            .step = Step::Coloured,
            .designTableLines = 0},
        {.name = "DesignTableOf143Lines",
            .inputs = kExample,
            .table = [](kvtest::Table& t) { t.keepLines = 143; },
            .kind = Kind::ErrorBox,
            .text = "List index out of bounds (143)",
            .inputsAfter = kExample,
            .step = Step::Coloured,
            .designTableLines = 143},
        // The slenderness estimate.
        {.name = "WordInEdit3",
            .inputs = With(kExample, 3, "один"),
            .kind = Kind::ErrorBox,
            .text = "'один' is not a valid floating point value.",
            .inputsAfter = With(kExample, 3, "один"),
            .step = Step::Enabled,
            .designTableLines = 144},
        {.name = "WordInEdit4",
            .inputs = With(kExample, 4, "2 м"),
            .kind = Kind::ErrorBox,
            .text = "'2 м' is not a valid floating point value.",
            .inputsAfter = With(kExample, 4, "2 м"),
            .step = Step::Enabled,
            .designTableLines = 144},
        {.name = "RadiusZero",
            .inputs = With(kExample, 0, "0"),
            .kind = Kind::ErrorBox,
            .text = "Floating point division by zero.",
            .inputsAfter = With(kExample, 0, "0"),
            .step = Step::Enabled,
            .designTableLines = 144},
        {.name = "RadiusAndWavelengthZero",
            .inputs = With(With(kExample, 0, "0"), 3, "0"),
            .kind = Kind::ErrorBox,
            .text = "Invalid floating point operation.",
            .inputsAfter = With(With(kExample, 0, "0"), 3, "0"),
            .step = Step::Enabled,
            .designTableLines = 144},
        {.name = "WavelengthsOfOppositeSigns",
            .inputs = With(kExample, 3, "-1"),
            .kind = Kind::ErrorBox,
            .text = "Invalid floating point operation.",
            .inputsAfter = With(kExample, 3, "-1"),
            .step = Step::Enabled,
            .designTableLines = 144},
        // Key block and gain range.
        {.name = "KeyLineNotANumber",
            .inputs = kExample,
            .table = [](kvtest::Table& t) { t.blocks[2].key = "двести"; },
            .kind = Kind::ErrorBox,
            .text = "'двести' is not a valid floating point value.",
            .inputsAfter = kExample,
            .step = Step::Enabled,
            .designTableLines = 144},
        {.name = "ChosenKeyLineNotAnInteger",
            .inputs = With(kExample, 0, "2.5"),  // g = 109.5: block 1
            .table = [](kvtest::Table& t) { t.blocks[1].key = "100 "; },
            .kind = Kind::ErrorBox,
            .text = "'100 ' is not a valid integer value.",
            .inputsAfter = With(kExample, 0, "2.5"),
            .step = Step::Enabled,
            .designTableLines = 144},
        {.name = "WordInGain",
            .inputs = With(kExample, 2, "8 дБ"),
            .kind = Kind::ErrorBox,
            .text = "'8 дБ' is not a valid floating point value.",
            .inputsAfter = With(kExample, 2, "8 дБ"),
            .step = Step::Enabled,
            .designTableLines = 144},
        {.name = "LowestBreakpointNotANumber",
            .inputs = kExample,
            .table = [](kvtest::Table& t) { t.blocks[0].breakpoints[0] = "пять"; },
            .kind = Kind::ErrorBox,
            .text = "'пять' is not a valid floating point value.",
            .inputsAfter = kExample,
            .step = Step::Enabled,
            .designTableLines = 144},
        {.name = "GainBelowRangeWavelengthsStayUnexchanged",
            .inputs = {"5", "75", "4", "2", "1", "12"},
            .table = [](kvtest::Table& t) { t.blocks[0].breakpoints[0] = "4,5"; },
            .kind = Kind::MessageBox,
            .text = "Попробуйте выбрать КУ в пределах 4.5 - 12 дБ",
            .inputsAfter = {"5", "75", "4", "2", "1", "12"},
            .step = Step::Enabled,
            .designTableLines = 144},
        {.name = "GainAboveRange",
            .inputs = With(kExample, 2, "12.01"),
            .kind = Kind::MessageBox,
            .text = "Попробуйте выбрать КУ в пределах 5 - 12 дБ",
            .inputsAfter = With(kExample, 2, "12.01"),
            .step = Step::Enabled,
            .designTableLines = 144},
        {.name = "HighestBreakpointOnlyTextWhenGainIsLow",
            .inputs = With(kExample, 2, "4"),
            .table = [](kvtest::Table& t) { t.blocks[0].breakpoints[7] = "много"; },
            .kind = Kind::MessageBox,
            .text = "Попробуйте выбрать КУ в пределах 5 - много дБ",
            .inputsAfter = With(kExample, 2, "4"),
            .step = Step::Enabled,
            .designTableLines = 144},
        {.name = "HighestBreakpointNotANumber",
            .inputs = kExample,
            .table = [](kvtest::Table& t) { t.blocks[0].breakpoints[7] = "много"; },
            .kind = Kind::ErrorBox,
            .text = "'много' is not a valid floating point value.",
            .inputsAfter = kExample,
            .step = Step::Enabled,
            .designTableLines = 144},
        // Tau and the dimensioning, after the wavelengths were put in order.
        {.name = "DivisorZeroAfterExchange",
            .inputs = {"5", "75", "8", "2", "1,0", "12"},
            .table = [](kvtest::Table& t) { t.blocks[0].divisors[4] = "0"; },
            .kind = Kind::ErrorBox,
            .text = "Floating point division by zero.",
            .inputsAfter = {"5", "75", "8", "1", "2", "12"},
            .step = Step::Enabled,
            .designTableLines = 144},
        {.name = "TauOneDividesByZero",
            .inputs = kExample,
            .table = [](kvtest::Table& t) { t.blocks[0].divisors[4] = "8"; },
            .kind = Kind::ErrorBox,
            .text = "Floating point division by zero.",
            .inputsAfter = kExample,
            .step = Step::Enabled,
            .designTableLines = 144},
        {.name = "WordInEdit1",
            .inputs = With(kExample, 1, "75 Ом"),
            .kind = Kind::ErrorBox,
            .text = "'75 Ом' is not a valid floating point value.",
            .inputsAfter = With(kExample, 1, "75 Ом"),
            .step = Step::Enabled,
            .designTableLines = 144,
            .results = {"0.8", "6", "old23", "old24", "old25"},
            .elements = kExampleElements,
            .wireRows = 25},
        {.name = "NegativeWavelengthsStopAtFirstEvenMirror",
            .inputs = {"5", "75", "8", "-1.2", "-1", "12"},
            .kind = Kind::ErrorBox,
            .text = "'--0.2' is not a valid floating point value.",
            .inputsAfter = {"5", "75", "8", "-1.2", "-1", "12"},
            .step = Step::Enabled,
            .designTableLines = 144,
            .results = {"0.8", "2", "old23", "old24", "old25"},
            .elements = Rows{{"No", "l,м", "X,м"}, {"1", "-0.25", "0"}},
            .wireRows = 9},
        // tau = 1.25: N = -4, there is no element row -4.
        {.name = "NegativeN",
            .inputs = kExample,
            .table = [](kvtest::Table& t) { t.blocks[0].divisors[4] = "6,4"; },
            .kind = Kind::ErrorBox,
            .text = "List index out of bounds (-4)",
            .inputsAfter = kExample,
            .step = Step::Enabled,
            .designTableLines = 144,
            .results = {"1.25", "-4", "old23", "old24", "old25"},
            .elements = Rows{{"No", "l,м", "X,м"}, {"old", "old", "old"}},
            .wireRows = 1},
        // tau = 3.2: N = 0, L reads the heading "X,м".
        {.name = "NZeroReadsHeading",
            .inputs = kExample,
            .table = [](kvtest::Table& t) { t.blocks[0].divisors[4] = "2,5"; },
            .kind = Kind::ErrorBox,
            .text = "'X,м' is not a valid floating point value.",
            .inputsAfter = kExample,
            .step = Step::Enabled,
            .designTableLines = 144,
            .results = {"3.2", "0", "old23", "old24", "old25"},
            .elements = Rows{{"No", "l,м", "X,м"}, {"old", "old", "old"}},
            .wireRows = 1},
        // The same with a number typed into that heading: L, W and D are
        // written, then the cross wire row 4N - 1 = -1 does not exist.
        {.name = "NZeroWithNumericHeading",
            .inputs = kExample,
            .table = [](kvtest::Table& t) { t.blocks[0].divisors[4] = "2,5"; },
            .window = [](kv::DesignState& s) { s.elements.SetCell(2, 0, "1"); },
            .kind = Kind::ErrorBox,
            .text = "List index out of bounds (-1)",
            .inputsAfter = kExample,
            .step = Step::Enabled,
            .designTableLines = 144,
            .results = {"3.2", "0", "1.01", "79", "14.69"},
            .elements = Rows{{"No", "l,м", "1"}, {"old", "old", "old"}},
            .wireRows = 1},
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StopCase. Without it a failure would show the parameter as a dump of raw bytes instead of the
// name of the case.
void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class CalculateStops : public ::testing::TestWithParam<StopCase> { };

// Fills a window with markers, runs the command once and compares every part of the window with
// the case. A part that a case does not mention is checked to be unchanged, so a write that comes
// too early fails here even when the message is right.
TEST_P(CalculateStops, OutcomeAndWhatWasWritten)
{
    const StopCase& c = GetParam();
    kvtest::TempDir dir;
    // Without the file the temporary directory stays empty, which is what makes opening the table
    // fail.
    if (!c.noFile) {
        kvtest::Table table;
        // An empty std::function throws when it is called, so both hooks are tested first.
        if (c.table)
            c.table(table);
        table.WriteTo(dir.path());
    }

    kv::DesignState s;
    // The headings fill row 0 and the markers below go into row 1, so the expected rows begin with
    // the real headings. The case that reads a heading as a number depends on them.
    kv::WriteTableHeadings(s);
    s.elements.SetCell(0, 1, "old");
    s.elements.SetCell(1, 1, "old");
    s.elements.SetCell(2, 1, "old");
    // The wire table has only its heading at this point and needs a second row before the markers
    // can be set.
    s.wires.SetRowCount(2);
    for (int col = 0; col < 9; ++col)
        s.wires.SetCell(col, 1, "old");
    const Rows oldWire = GridRows(s.wires);
    s.modelLines = {"old model"};
    // A table of a single line. Its size of 1 differs from the sizes 0, 143 and 144 that a load
    // leaves, so the size alone tells whether loading was reached.
    s.designTable = kv::DesignTable("old");
    // Pointers to the fields, not copies: the same array sets the markers now and reads the new
    // texts after the run. The order must match Results.
    kv::ResultField* results[] = {
        &s.results.tau, &s.results.dipoleCount, &s.results.length, &s.results.lineImpedance, &s.results.tubeSpacing};
    for (std::size_t i = 0; i < 5; ++i)
        results[i]->text = kOldResults[i];
    // In the order of the Edit numbers, as With() counts them. When the command exchanges the
    // wavelengths, the texts change places and the pointers do not, so the exchange shows up in
    // entries 3 and 4.
    std::string* inputs[] = {&s.inputs.radius, &s.inputs.inputResistance, &s.inputs.gain, &s.inputs.lambdaMin,
        &s.inputs.lambdaMax, &s.inputs.tubeDiameter};
    for (std::size_t i = 0; i < 6; ++i)
        *inputs[i] = c.inputs[i];
    if (c.window)
        c.window(s);
    // Taken after the window hook. Taken earlier, it would make a change of the hook's own look
    // like a write of the command.
    const Rows elementsBefore = GridRows(s.elements);

    const CalcOutcome outcome = kv::Calculate(s, {dir.path(), c.separator});

    EXPECT_EQ(outcome.kind, c.kind);
    // The temporary directory is known only at run time, so the case holds a placeholder that is
    // filled in here. Texts without it pass through unchanged.
    EXPECT_EQ(outcome.text, kv::ReplaceAll(c.text, "%DIR%", dir.path()));
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(*inputs[i], c.inputsAfter[i]) << "Edit" << i;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(results[i]->text, c.results[i]) << "Edit" << 21 + i;
        // For BeforeColour this expects false, so it also checks that an early stop leaves the
        // fields uncoloured. The five fields must agree, as colouring only some of them would be a
        // half-finished step.
        EXPECT_EQ(results[i]->entryColour, c.step != Step::BeforeColour) << "Edit" << 21 + i;
        EXPECT_EQ(results[i]->enabled, c.step == Step::Enabled) << "Edit" << 21 + i;
    }
    EXPECT_EQ(s.designTable.size(), c.designTableLines);
    EXPECT_EQ(GridRows(s.elements), c.elements.value_or(elementsBefore));
    if (c.wireRows < 0)
        EXPECT_EQ(GridRows(s.wires), oldWire);
    else
        EXPECT_EQ(s.wires.RowCount(), c.wireRows);
    // The same for all cases: the model text is written only after the last point at which any of
    // them stops. Even the bad input resistance, found once both tables are full, leaves the old
    // text.
    EXPECT_EQ(s.modelLines, std::vector<std::string>{"old model"});
    // A stopped run must not permit saving, since the tables may already belong to the new design
    // while the model text is still the old one.
    EXPECT_FALSE(s.canSave);
}

// The last argument names each test after its case, as in
// Table/CalculateStops.OutcomeAndWhatWasWritten/RadiusZero, so one case can be run with a filter.
// GoogleTest accepts only letters, digits and underscores in such a name and requires each to be
// unique.
INSTANTIATE_TEST_SUITE_P(
    Table, CalculateStops, ::testing::ValuesIn(StopCases()), [](const auto& p) { return std::string(p.param.name); });

}  // namespace
