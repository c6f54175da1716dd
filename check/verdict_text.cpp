/*
 * Words the results of a check in Russian for the window: the verdict, the warning outside the
 * table's domain and a sweep's failure. Nothing is judged here: the marks come from the Verdict
 * and the reasons from kvnec, while this code chooses sentences and rounds numbers. The functions
 * keep no state and can be called in any order.
 */
#include "check/verdict_text.h"

#include <algorithm>
#include <cmath>

#include <QStringList>

#include "calc/number_text.h"

namespace {

QString Mhz(double mhz)
{
    return CommaNumber(mhz, 2) + QStringLiteral(" МГц");
}

QString Mark(bool ok)
{
    return ok ? QStringLiteral("✓") : QStringLiteral("✗");
}

}  // namespace

QString CommaNumber(double value, int decimals)
{
    // The comma is set here, so the user's own decimal separator plays no part in these texts.
    return QString::fromStdString(kv::FixedText(value, decimals, {.separator = ','}));
}

// Builds a list of lines and joins them at the end, so the text has no trailing newline. The
// figures, the verdict and the criteria should belong together: the marks are taken from v as they
// are, not worked out again from f and c.
QString VerdictText(
    const kvnec::BandFigures& f, const kvnec::Verdict& v, std::optional<double> gainAsked, const kvnec::Criteria& c)
{
    QStringList lines;
    lines << (v.All() ? QStringLiteral("Обещание таблицы выполнено.")
                      : QStringLiteral("Обещание таблицы не выполнено."));
    // Passing the strings to one arg() call replaces the places in a single pass, so a "%"
    // followed by a digit inside the description is not taken for another place.
    lines << QStringLiteral("Обещание: %1, мощность %2…%3.")
                 .arg(QString::fromStdString(kvnec::DescribeCriteriaRu(c)), CommaNumber(c.powerLow, 2),
                     CommaNumber(c.powerHigh, 2));
    lines << QString::fromStdString(kvnec::DescribeModelRu());
    lines << QString();
    if (gainAsked) {
        // The deviation is signed, negative when the antenna falls short, and is rounded after
        // subtracting: 8.204 against 7.996 prints as 8,20 and 8,00 with a deviation of 0,21.
        lines << QStringLiteral("%1 Усиление вперёд в среднем по полосе %2 дБи при заданном %3 дБ (отклонение %4 дБ, "
                                "допуск ±%5); от %6 до %7 дБи.")
                     .arg(Mark(v.gain), CommaNumber(f.gainMean, 2), CommaNumber(*gainAsked, 2),
                         CommaNumber(f.gainMean - *gainAsked, 2), CommaNumber(c.gainTolerance, 1),
                         CommaNumber(f.gainMin, 2), CommaNumber(f.gainMax, 2));
    } else {
        // With no gain to compare, a dash takes the mark's place and v.gain is not shown; the
        // headline still follows v.All().
        lines << QStringLiteral("— Усиление вперёд в среднем по полосе %1 дБи (от %2 до %3); заданное усиление "
                                "неизвестно, критерий не проверяется.")
                     .arg(CommaNumber(f.gainMean, 2), CommaNumber(f.gainMin, 2), CommaNumber(f.gainMax, 2));
    }
    // Shares are fractions, printed as whole percents. A share of 0.948 prints as 95, so beside a
    // limit of 95 % the mark tells more than the number.
    lines << QStringLiteral("%1 КСВ ≤ %2 на %3 % полосы (нужно не меньше %4 %).")
                 .arg(Mark(v.swr), CommaNumber(f.swrLimit, 1), CommaNumber(f.swrShare * 100, 0),
                     CommaNumber(c.swrShare * 100, 0));
    // Near total reflection the SWR grows without bound; the cap prints 999,99 for an infinite
    // value too.
    lines << QStringLiteral("   Наибольший КСВ %1 на %2.")
                 .arg(CommaNumber(std::min(f.swrMax, 999.99), 2), Mhz(f.swrMaxMhz));
    if (f.notches.empty()) {
        lines << QStringLiteral("   Провалов согласования (КСВ выше %1) нет.").arg(CommaNumber(f.swrLimit, 1));
    } else {
        lines << QStringLiteral("   Провалы согласования (КСВ выше %1):").arg(CommaNumber(f.swrLimit, 1));
        for (const kvnec::Notch& n : f.notches) {
            // A notch whose ends are equal is given as one frequency, its peak; a wider one as a
            // range with the unit once, such as "100,00–102,50 МГц".
            const QString where =
                n.fromMhz == n.toMhz ? Mhz(n.peakMhz) : CommaNumber(n.fromMhz, 2) + QStringLiteral("–") + Mhz(n.toMhz);
            lines << QStringLiteral("   • %1, пик КСВ %2 на %3")
                         .arg(where, CommaNumber(std::min(n.swr, 999.99), 2), Mhz(n.peakMhz));
        }
    }
    // The median stands against the required minimum; the lowest value is added without a limit of
    // its own.
    lines << QStringLiteral("%1 Отношение вперёд/назад (медиана) %2 дБ (нужно не меньше %3 дБ); наименьшее %4 дБ.")
                 .arg(Mark(v.fb), CommaNumber(f.fbMedian, 1), CommaNumber(c.fbMedianMin, 0), CommaNumber(f.fbMin, 1));
    // The figures have one decimal more than the limits, so 1.054 against 1.05 can be seen to lie
    // outside.
    lines << QStringLiteral("%1 Проверка мощности (средний коэффициент усиления по сфере) %2…%3 (нужно %4…%5).")
                 .arg(Mark(v.power), CommaNumber(f.powerMin, 3), CommaNumber(f.powerMax, 3), CommaNumber(c.powerLow, 2),
                     CommaNumber(c.powerHigh, 2));
    return lines.join(QLatin1Char('\n'));
}

QString DomainWarning(const kvnec::Design& design)
{
    const auto reasons = kvnec::OutsidePromiseRu(design.rin, design.lambdaMin, design.lambdaMax, design.radiusMm);
    // An empty text means there is nothing to warn of, so a caller can test for that alone.
    if (reasons.empty())
        return {};
    QString text = QStringLiteral("Внимание: конструкция вне области, для которой таблица что-либо обещает; "
                                  "оценка ниже — только расчёт, не обещание таблицы:");
    for (const std::string& r : reasons)
        text += QStringLiteral("\n• ") + QString::fromStdString(r);
    return text;
}

QString SweepFailureText(kvnec::SweepFailure failure, const std::string& error)
{
    // `error` is used for the solver's failure alone; the other cases have fixed texts. With no
    // default, a compiler that checks switches over enums can point out a new enumerator left
    // without a case.
    switch (failure) {
    case kvnec::SweepFailure::None:
        return {};
    case kvnec::SweepFailure::Stopped:
        return QStringLiteral("Проверка отменена.");
    case kvnec::SweepFailure::NotFound:
        return QStringLiteral("Программа nec2c не найдена. Установите пакет nec2c: sudo apt install nec2c");
    case kvnec::SweepFailure::Solver:
        break;
    }
    return QStringLiteral("Решатель nec2c завершился с ошибкой: ") + QString::fromStdString(error);
}
