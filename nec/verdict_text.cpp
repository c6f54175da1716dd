/*
 * Puts results that were computed elsewhere into Russian sentences; no criterion is decided here.
 * In the verdict the marks come from Verdict, the measured values from BandFigures and the limits
 * mostly from Criteria, so all three have to belong to the same check or the text contradicts
 * itself. Numbers with decimals go through CommaNumber, which keeps the separator the same
 * throughout. An empty string from the warning or the failure text means there is nothing to tell.
 */
#include "nec/verdict_text.h"

#include <algorithm>
#include <vector>

#include "calc/number_text.h"

namespace kvnec {

namespace {

std::string MhzText(double mhz)
{
    return CommaNumber(mhz, 2) + " МГц";
}

std::string CriterionMark(bool ok)
{
    return ok ? "✓" : "✗";
}

}  // namespace

std::string CommaNumber(double value, int decimals)
{
    return kv::FixedText(value, decimals, {.separator = ','});
}

// Collects the lines first and joins them at the end, so a criterion can add as many as it needs.
// The headline follows v.All(), while each mark follows its own flag.
std::string VerdictText(const BandFigures& f, const Verdict& v, std::optional<double> gainAsked, const Criteria& c)
{
    std::vector<std::string> lines;
    lines.push_back(v.All() ? "Обещание таблицы выполнено." : "Обещание таблицы не выполнено.");
    lines.push_back("Обещание: " + DescribeCriteriaRu(c) + ", мощность " + CommaNumber(c.powerLow, 2) + "…" +
        CommaNumber(c.powerHigh, 2) + ".");
    lines.push_back(DescribeModelRu());
    lines.emplace_back();
    // Without a gain asked, v.gain is not read and a dash takes the place of the mark. With one,
    // the deviation is mean minus asked: 9.8 against 10 comes out as 0.2 below zero.
    if (gainAsked) {
        lines.push_back(CriterionMark(v.gain) + " Усиление вперёд в среднем по полосе " + CommaNumber(f.gainMean, 2) +
            " дБи при заданном " + CommaNumber(*gainAsked, 2) + " дБ (отклонение " +
            CommaNumber(f.gainMean - *gainAsked, 2) + " дБ, допуск ±" + CommaNumber(c.gainTolerance, 1) + "); от " +
            CommaNumber(f.gainMin, 2) + " до " + CommaNumber(f.gainMax, 2) + " дБи.");
    } else {
        lines.push_back("— Усиление вперёд в среднем по полосе " + CommaNumber(f.gainMean, 2) + " дБи (от " +
            CommaNumber(f.gainMin, 2) + " до " + CommaNumber(f.gainMax, 2) +
            "); заданное усиление неизвестно, критерий не проверяется.");
    }
    // Shares are fractions of the band, hence the factor: 0.95 prints as 95 %.
    lines.push_back(CriterionMark(v.swr) + " КСВ ≤ " + CommaNumber(f.swrLimit, 1) + " на " +
        CommaNumber(f.swrShare * 100, 0) + " % полосы (нужно не меньше " + CommaNumber(c.swrShare * 100, 0) + " %).");
    // The cap keeps a huge or infinite SWR, as from a near-total mismatch, to a readable "999,99".
    lines.push_back(
        "   Наибольший КСВ " + CommaNumber(std::min(f.swrMax, 999.99), 2) + " на " + MhzText(f.swrMaxMhz) + ".");
    if (f.notches.empty()) {
        lines.push_back("   Провалов согласования (КСВ выше " + CommaNumber(f.swrLimit, 1) + ") нет.");
    } else {
        lines.push_back("   Провалы согласования (КСВ выше " + CommaNumber(f.swrLimit, 1) + "):");
        for (const Notch& n : f.notches) {
            // A notch that starts and ends on the same frequency is shown as that one point;
            // otherwise the unit is written once, after the upper end.
            const std::string where =
                n.fromMhz == n.toMhz ? MhzText(n.peakMhz) : CommaNumber(n.fromMhz, 2) + "–" + MhzText(n.toMhz);
            lines.push_back(
                "   • " + where + ", пик КСВ " + CommaNumber(std::min(n.swr, 999.99), 2) + " на " + MhzText(n.peakMhz));
        }
    }
    // The limit printed here applies to the median; the smallest ratio is given for information,
    // with no limit beside it.
    lines.push_back(CriterionMark(v.fb) + " Отношение вперёд/назад (медиана) " + CommaNumber(f.fbMedian, 1) +
        " дБ (нужно не меньше " + CommaNumber(c.fbMedianMin, 0) + " дБ); наименьшее " + CommaNumber(f.fbMin, 1) +
        " дБ.");
    lines.push_back(CriterionMark(v.power) + " Проверка мощности (средний коэффициент усиления по сфере) " +
        CommaNumber(f.powerMin, 3) + "…" + CommaNumber(f.powerMax, 3) + " (нужно " + CommaNumber(c.powerLow, 2) + "…" +
        CommaNumber(c.powerHigh, 2) + ").");
    std::string text = lines.front();
    // Each break goes before a later line, so the text does not end in one.
    for (std::size_t i = 1; i < lines.size(); ++i)
        text += "\n" + lines[i];
    return text;
}

std::string DomainWarning(const Design& design)
{
    const auto reasons = OutsidePromiseRu(design.rin, design.lambdaMin, design.lambdaMax, design.radiusMm);
    // No reasons means the design is inside the domain, and callers see that as an empty string.
    if (reasons.empty())
        return {};
    std::string text = "Внимание: конструкция вне области, для которой таблица что-либо обещает; "
                       "оценка ниже — только расчёт, не обещание таблицы:";
    for (const std::string& r : reasons)
        text += "\n• " + r;
    return text;
}

std::string SweepFailureText(SweepFailure failure, const std::string& error)
{
    // Solver breaks out to the return below the switch, the only place where `error` is used. With
    // no default, an enumerator added later would also end up there unless it gets its own case.
    switch (failure) {
    case SweepFailure::None:
        return {};
    case SweepFailure::Stopped:
        return "Проверка отменена.";
    case SweepFailure::NotFound:
        return "Программа nec2c не найдена. Установите пакет nec2c: sudo apt install nec2c";
    case SweepFailure::Solver:
        break;
    }
    return "Решатель nec2c завершился с ошибкой: " + error;
}

std::string MeasuredText(const std::string& name, std::size_t points)
{
    return "Измерение " + name + ": " + std::to_string(points) + " частот";
}

std::string MeasuredRefusalText(const std::string& name, const std::string& why)
{
    return "Измерение " + name + " не прочитано: " + why;
}

}  // namespace kvnec
