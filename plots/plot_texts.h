// The plots' words in English and Russian, and the writer that puts one
// plot's numbers into them with that plot's one decimal separator:
//   Writer(PlotLanguage::Russian, ',').Number(2.5, 1) -> "2,5";
//   Writer(PlotLanguage::English, '.').Short(62.50, 2) -> "62.5";
//   Writer(PlotLanguage::English, '.').Number(-0.001, 1) -> "0.0" (no "-0.0").
#pragma once

#include <QString>

#include "calc/number_text.h"
#include "plots/plots.h"

namespace kvnec {

// Every text of the plots in one language; %1, %2, %3 take numbers.
struct Texts {
    const char* frequency;
    const char* swrTitle;
    const char* swr;
    const char* swrAboveScale;
    const char* impedance;
    const char* resistance;
    const char* reactance;
    const char* swrMeasured;
    const char* resistanceMeasured;
    const char* reactanceMeasured;
    const char* swrLimit;
    const char* notch;
    const char* gainTitle;
    const char* gainAxis;
    const char* fbAxis;
    const char* gain;
    const char* fb;
    const char* gainAsked;
    const char* gainTolerance;
    const char* gainMean;
    const char* fbLimit;
    const char* ePlane;
    const char* hPlane;
    const char* cut;
    const char* cutWithoutLobe;
    const char* ring;
};

extern const Texts kEnglish;
extern const Texts kRussian;

// The language and separator every text of one plot is written with.
struct Writer {
    const Texts& text;
    char separator;

    Writer(PlotLanguage language, char sep)
        : text(language == PlotLanguage::Russian ? kRussian : kEnglish),
          separator(sep)
    { }

    QString Number(double value, int decimals) const
    {
        return QString::fromStdString(
            kv::FixedText(value, decimals, {.separator = separator, .sign = kv::SignStyle::MinusUnlessZero}));
    }
    // At most `decimals`, trailing zeros dropped: "75", "62,5".
    QString Short(double value, int decimals) const
    {
        return QString::fromStdString(kv::FixedText(
            value, decimals, {.separator = separator, .sign = kv::SignStyle::MinusUnlessZero, .kept = 0}));
    }
    static QString Tr(const char* text) { return QString::fromUtf8(text); }
};

}  // namespace kvnec
