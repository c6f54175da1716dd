// The check's words in Russian, as both front ends show them: the verdict
// line by line for given figures, the domain warning and a sweep's failures.

#include <gtest/gtest.h>

#include "nec/verdict_text.h"

using namespace kvnec;

namespace {

// Pins the Russian wording by comparing whole strings, so a changed space, sign or rounding fails
// a test. Figures() gives one set of band figures; the verdict cases pass it to VerdictText
// unchanged or with a few fields altered, and compare the result with a first line, kHead and the
// criterion lines. The verdict flags are written by hand beside the figures, so these cases test
// the wording and not the judging. The domain warning, the sweep failures and the number format
// are compared in the same way, without these figures.
BandFigures Figures()
{
    // The values carry more digits than the text shows, so the cases also test rounding: 8.134
    // prints as 8,13, 17.26 as 17,3 and 0.9981 as 0,998. Designated initialisers must keep the
    // order in which the struct declares its fields.
    return {.gainMean = 8.134,
        .gainMin = 7.5,
        .gainMax = 8.9,
        .fbMedian = 17.26,
        .fbMin = 11.04,
        .swrMax = 1.987,
        .swrMaxMhz = 168.204,
        .swrLimit = 2.5,
        .swrShare = 1,
        .count = 101,
        .notches = {},
        .powerMin = 0.9981,
        .powerMax = 1.0123};
}

const char* const kHead =
    "Обещание: КУ ±0,5 дБ, КСВ <= 2,5 на 90 % полосы, КЗД >= 15 дБ, мощность 0,98…1,02.\n"
    "Модель: проводники без потерь, свободное пространство; алюминиевые вибраторы теряют 0,01–0,06 дБ "
    "усиления (самые тонкие вибраторы таблицы, 200–300 МГц).\n\n";

}  // namespace

TEST(VerdictText, SaysEachCriterionInRussianWithTheDecimalComma)
{
    const struct {
        const char* name;
        BandFigures figures;
        Verdict verdict;
        std::optional<double> gainAsked;
        std::string text;
    } cases[] = {
        {"met, gain asked, no notch", Figures(), {true, true, true, true}, 8.0,
            std::string("Обещание таблицы выполнено.\n") + kHead +
                "✓ Усиление вперёд в среднем по полосе 8,13 дБи при заданном 8,00 дБ (отклонение 0,13 дБ, допуск "
                "±0,5); от 7,50 до 8,90 дБи.\n"
                "✓ КСВ ≤ 2,5 на 100 % полосы (нужно не меньше 90 %).\n"
                "   Наибольший КСВ 1,99 на 168,20 МГц.\n"
                "   Провалов согласования (КСВ выше 2,5) нет.\n"
                "✓ Отношение вперёд/назад (медиана) 17,3 дБ (нужно не меньше 15 дБ); наименьшее 11,0 дБ.\n"
                "✓ Проверка мощности (средний коэффициент усиления по сфере) 0,998…1,012 (нужно 0,98…1,02)."},
        {"not met, no gain asked, a point and a stretch above the limit, a peak beyond the cap",
            [] {
                // Only the matching changes. The share 0.874 prints as 87 %, and the peak 1234.5
                // is capped at 999,99 both in the maximum and in its notch. The first notch starts
                // and ends at 15.521, so it prints one frequency; the second prints a range.
                BandFigures f = Figures();
                f.swrShare = 0.874;
                f.swrMax = 1234.5;
                f.swrMaxMhz = 15.521;
                f.notches = {{15.521, 15.521, 15.521, 1234.5}, {17.02, 17.2, 17.11, 2.8}};
                return f;
            }(),
            {true, false, true, true}, std::nullopt,
            std::string("Обещание таблицы не выполнено.\n") + kHead +
                "— Усиление вперёд в среднем по полосе 8,13 дБи (от 7,50 до 8,90); заданное усиление неизвестно, "
                "критерий не проверяется.\n"
                "✗ КСВ ≤ 2,5 на 87 % полосы (нужно не меньше 90 %).\n"
                "   Наибольший КСВ 999,99 на 15,52 МГц.\n"
                "   Провалы согласования (КСВ выше 2,5):\n"
                "   • 15,52 МГц, пик КСВ 999,99 на 15,52 МГц\n"
                "   • 17,02–17,20 МГц, пик КСВ 2,80 на 17,11 МГц\n"
                "✓ Отношение вперёд/назад (медиана) 17,3 дБ (нужно не меньше 15 дБ); наименьшее 11,0 дБ.\n"
                "✓ Проверка мощности (средний коэффициент усиления по сфере) 0,998…1,012 (нужно 0,98…1,02)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VerdictText(c.figures, c.verdict, c.gainAsked), c.text) << c.name;
}

TEST(VerdictText, WarnsOutsideThePromisesDomainWithEveryReason)
{
    Design inside;
    inside.radiusMm = 1;  // slenderness sqrt(1 * 37500 * 2) / 1 = 274
    inside.rin = 75;
    inside.lambdaMin = 1;
    inside.lambdaMax = 2;
    EXPECT_EQ(DomainWarning(inside), "");
    Design outside = inside;
    // Two limits are broken at once: Rвх 100 is above 75, and 5 / 1 = 5 is above the band ratio of
    // 4. The slenderness rises to sqrt(1 * 37500 * 5) / 1 = 433 and adds no line of its own.
    outside.rin = 100;
    outside.lambdaMax = 5;
    EXPECT_EQ(DomainWarning(outside),
        "Внимание: конструкция вне области, для которой таблица что-либо обещает; оценка ниже — только расчёт, не "
        "обещание таблицы:\n• Rвх 100 Ом: вне 50–75 Ом\n• полоса max/min lambda 5: вне 1,5–4");
}

TEST(VerdictText, TellsEachFailureOfASweep)
{
    const struct {
        SweepFailure failure;
        const char* text;
    } cases[] = {
        {SweepFailure::None, ""},
        {SweepFailure::Stopped, "Проверка отменена."},
        {SweepFailure::NotFound, "Программа nec2c не найдена. Установите пакет nec2c: sudo apt install nec2c"},
        {SweepFailure::Solver, "Решатель nec2c завершился с ошибкой: nec2c failed (exit 3)"},
    };
    // The same detail goes in with each failure, but only the Solver text may show it.
    for (const auto& c : cases)
        EXPECT_EQ(SweepFailureText(c.failure, "nec2c failed (exit 3)"), c.text) << static_cast<int>(c.failure);
    EXPECT_EQ(CommaNumber(1234.5678, 2), "1234,57");
}
