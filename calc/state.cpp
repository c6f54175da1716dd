#include "calc/state.h"

#include <array>
#include <cstddef>

namespace kv {

const LabelInfo kLabels[11] = {
    {"Label0", "a, мм", "Радиус вибраторов"},
    {"Label1", "Rвх, Ом", "Входное сопротивление"},
    {"Label2", "КУ, дБ", "Коэффициент усиления антенны"},
    {"Label3", "min lambda, м", "Наименьшая длина волны рабочей полосы частот"},
    {"Label4", "max lambda, м", "Наибольшая длина волны рабочей полосы частот"},
    {"Label5", "d, мм", "Диаметр трубок двухпроводной линии"},
    {"Label21", "tau", "Коэффициент подобия"},
    {"Label22", "N", "Число вибраторов"},
    {"Label23", "L, м", "Длина ЛПА"},
    {"Label24", "W, Ом", "Волновое вопротивление"},
    {"Label25", "D, мм", "Расстояние между центрами проводников двухпроводной линии"},
};

namespace {

// Control names compare without regard to the case of the letters A-Z; every
// other character, bytes of non-ASCII letters included, must match exactly.
char FoldAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameControlName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAsciiLetter(a[i]) != FoldAsciiLetter(b[i]))
            return false;
    return true;
}

struct EditSlot {
    std::string_view name;
    std::string DesignState::*field;
};
constexpr std::array<EditSlot, 6> kEdits = {{
    {"Edit0", &DesignState::Edit0},
    {"Edit1", &DesignState::Edit1},
    {"Edit2", &DesignState::Edit2},
    {"Edit3", &DesignState::Edit3},
    {"Edit4", &DesignState::Edit4},
    {"Edit5", &DesignState::Edit5},
}};

struct ResultSlot {
    std::string_view name;
    ResultField DesignState::*field;
};
constexpr std::array<ResultSlot, 5> kResults = {{
    {"Edit21", &DesignState::Edit21},
    {"Edit22", &DesignState::Edit22},
    {"Edit23", &DesignState::Edit23},
    {"Edit24", &DesignState::Edit24},
    {"Edit25", &DesignState::Edit25},
}};

}  // namespace

std::string* FindEdit(DesignState& state, std::string_view name)
{
    for (const EditSlot& slot : kEdits)
        if (SameControlName(slot.name, name))
            return &(state.*slot.field);
    return nullptr;
}

ResultField* FindResultField(DesignState& state, std::string_view name)
{
    for (const ResultSlot& slot : kResults)
        if (SameControlName(slot.name, name))
            return &(state.*slot.field);
    return nullptr;
}

const LabelInfo* FindLabel(std::string_view name)
{
    for (const LabelInfo& label : kLabels)
        if (SameControlName(label.name, name))
            return &label;
    return nullptr;
}

void WriteTableHeadings(DesignState& state)
{
    static constexpr std::array<std::string_view, 9> kWireHeadings = {
        "No", "X1(m)", "Y1(m)", "Z1(m)", "X2(m)", "Y2(m)", "Z2(m)", "R(mm)", "Seg"};
    static constexpr std::array<std::string_view, 3> kElementHeadings = {"No", "l,м", "X,м"};
    for (std::size_t c = 0; c < kWireHeadings.size(); ++c)
        state.StringGrid2.SetCell(static_cast<int>(c), 0, std::string(kWireHeadings[c]));
    for (std::size_t c = 0; c < kElementHeadings.size(); ++c)
        state.StringGrid4.SetCell(static_cast<int>(c), 0, std::string(kElementHeadings[c]));
    state.Memo1.clear();
}

void StringGrid4MouseMove(DesignState& state, int column)
{
    switch (column) {
    case 0:
        state.hint = "Номер вибратора";
        break;
    case 1:
        state.hint = "Длина плеча";
        break;
    case 2:
        state.hint = "Расстояние между центрами N-ного и наибольшего вибратора";
        break;
    default:
        break;  // no cell under the pointer: the hint stays
    }
}

}  // namespace kv
