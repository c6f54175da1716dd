/*
 * Holds the plots' wording as two parallel tables of UTF-8 patterns, and builds the font for a
 * given pixel size and weight. A Writer refers to one table by language, its Tr decodes an entry,
 * and the caller fills the numbered places with already formatted numbers.
 */
#include "plots/plot_texts.h"

namespace kvnec {

QFont PlotFont(int pixels, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // Pixels, unlike points, do not vary with the output device's resolution.
    f.setPixelSize(pixels);
    f.setBold(bold);
    // Hinting would fit glyphs to one size's pixel grid and shift their proportions when a drawing
    // is scaled.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Entries follow the field order of Texts; all are const char*, so a swapped pair still compiles
// and mislabels a plot.
const Texts kEnglish{
    "frequency, MHz",
    "SWR against %1 ohm and input impedance",
    "SWR",
    "SWR (peak %1 above the scale)",
    "R, X, ohm",
    "R, ohm (right)",
    "X, ohm (right)",
    "SWR, measured",
    "R, measured (right)",
    "X, measured (right)",
    "SWR limit %1 on %2 % of the band",
    "notch (SWR above the limit)",
    "forward gain (free space) and front-to-back ratio",
    "forward gain, dBi",
    "F/B, dB",
    "forward gain",
    "F/B (right)",
    "gain asked %1 dBi",
    "gain asked ±%1 dB",
    "band mean gain %1 dBi",
    "F/B limit %1 dB (median, right)",
    "E plane (dipoles' plane), dB below each frequency's peak; 0° = forward",
    "H plane (across the dipoles), dB below each frequency's peak; 0° = forward",
    "%1 MHz: peak %2 dBi, -3 dB width %3°",
    "%1 MHz: peak %2 dBi, no -3 dB lobe",
    "%1 dB",
};

// Each entry needs the same numbered places as its English counterpart, since callers pass the
// same arguments for either language.
const Texts kRussian{
    "Частота, МГц",
    "КСВ относительно %1 Ом и входное сопротивление",
    "КСВ",
    "КСВ (пик %1 выше шкалы)",
    "Rвх, Xвх, Ом",
    "Rвх, Ом (справа)",
    "Xвх, Ом (справа)",
    "КСВ, измеренный",
    "Rвх, измеренное (справа)",
    "Xвх, измеренное (справа)",
    "предел КСВ %1 на %2 % полосы",
    "выброс (КСВ выше предела)",
    "усиление вперёд (свободное пространство) и отношение вперёд/назад",
    "Усиление, дБи",
    "F/B, дБ",
    "усиление",
    "F/B (справа)",
    "КУ заданный %1 дБи",
    "КУ заданный ±%1 дБ",
    "средний КУ в полосе %1 дБи",
    "предел F/B %1 дБ (медиана, справа)",
    "плоскость E (плоскость диполей), дБ относительно максимума на каждой частоте; 0° — вперёд",
    "плоскость H (поперёк диполей), дБ относительно максимума на каждой частоте; 0° — вперёд",
    "%1 МГц: максимум %2 дБи, ширина по -3 дБ %3°",
    "%1 МГц: максимум %2 дБи, лепестка по -3 дБ нет",
    "%1 дБ",
};

}  // namespace kvnec
