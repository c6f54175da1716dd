// The plots as files: SVG that XML readers accept, with the criteria's
// limits, the notches and the beamwidths named in them; PNG on request.
// Offscreen Qt, no solver.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <cmath>

#include "plots/plots.h"
#include "tests/test_support.h"

using namespace kvnec;

namespace {

// A sweep of 14..30 MHz with one notch at 15.5 MHz, and a lobe 60 degrees wide.
PlotInput Input()
{
    PlotInput in;
    in.title = "a 12 mm, Rвх 50 ohm";
    in.referenceOhm = 50;
    in.gainAsked = 11.5;
    for (int i = 0; i <= 40; ++i) {
        SweepRow r;
        r.mhz = 14 + 0.4 * i;
        r.gainDbi = 11.3 + 0.2 * std::sin(i);
        r.fbDb = 20;
        r.zin = {i == 4 ? 150.0 : 50.0, 0};
        r.swr = Swr(r.zin, 50);
        r.power = 1;
        in.rows.push_back(r);
    }
    in.notches.push_back({15.6, 15.6, 15.6, 3.0});
    PatternCut cut;
    cut.mhz = 14;
    for (int a = 0; a < 360; a += 5) {
        cut.angleDeg.push_back(a);
        const double off = std::min(a, 360 - a);
        cut.gainDbi.push_back(11 - 3 * (off / 30) * (off / 30));
    }
    cut.beamwidthDeg = 60;
    in.patterns.ePlane = {cut};
    in.patterns.hPlane = {cut};
    return in;
}

// The texts of an SVG file; fails the test when it is not well-formed XML.
QStringList SvgTexts(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    QXmlStreamReader xml(&f);
    QStringList texts;
    bool root = false;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (!root) {
                EXPECT_EQ(xml.name().toString(), QStringLiteral("svg")) << path;
            }
            root = true;
            if (xml.name() == QLatin1String("text"))
                texts << xml.readElementText().trimmed();
        }
    }
    EXPECT_FALSE(xml.hasError()) << path << ": " << xml.errorString().toStdString();
    return texts;
}

}  // namespace

TEST(Plots, SvgFilesNameTheLimitsTheNotchesAndTheBeamwidths)
{
    const kvtest::TempDir s;
    const auto files = WritePlots(Input(), s / "plots", PlotFormat::Svg);
    ASSERT_EQ(files.size(), 4u);
    const auto swr = SvgTexts(files[0]), gain = SvgTexts(files[1]), e = SvgTexts(files[2]), h = SvgTexts(files[3]);
    EXPECT_TRUE(files[0].ends_with("plots/swr_impedance.svg")) << files[0];
    EXPECT_TRUE(swr.contains(QStringLiteral("SWR ≤ 2.5 on 90 % of the band"))) << swr.join('|').toStdString();
    EXPECT_TRUE(swr.contains(QStringLiteral("notch (SWR above the limit)"))) << swr.join('|').toStdString();
    EXPECT_TRUE(gain.contains(QStringLiteral("band mean 11.50 ± 0.5 dBi"))) << gain.join('|').toStdString();
    EXPECT_TRUE(gain.contains(QStringLiteral("median F/B ≥ 15 dB (right)"))) << gain.join('|').toStdString();
    EXPECT_TRUE(gain.contains(QStringLiteral("notch (SWR above the limit)")));
    EXPECT_TRUE(e.contains(QStringLiteral("14.00 MHz, -3 dB width 60 deg"))) << e.join('|').toStdString();
    EXPECT_TRUE(h.contains(QStringLiteral("14.00 MHz, -3 dB width 60 deg")));
}

TEST(Plots, PngOnRequestAndNoPatternPlotsWithoutCuts)
{
    const kvtest::TempDir s;
    PlotInput in = Input();
    in.patterns = {};
    in.gainAsked.reset();
    const auto files = WritePlots(in, s.path(), PlotFormat::Png);
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files) {
        EXPECT_TRUE(f.ends_with(".png")) << f;
        const QImage image(QString::fromStdString(f), "PNG");
        EXPECT_EQ(image.size(), QSize(1920, 1200)) << f;
    }
    EXPECT_THROW(WritePlots(in, "/proc/no-such-folder", PlotFormat::Svg), std::runtime_error);
}
