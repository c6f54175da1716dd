// The check window, offscreen, with a stand-in for nec2c first on PATH that
// replays a recorded run of a small design (data/), and once with the real
// nec2c on the README's example (label solver).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>
#include <csignal>
#include <fstream>
#include <set>

#include "check/check_dialogs.h"
#include "check/check_window.h"
#include "check/command_line.h"
#include "check/smith_chart.h"
#include "nec/design.h"
#include "nec/verdict_text.h"
#include "nec2c/table_dir.h"
#include "output/model_text.h"
#include "tests/event_wait.h"

namespace {

// Answers the file dialogs from a script and records the boxes.
class ScriptedDialogs final : public CheckDialogs {
public:
    QStringList answers;  // one per file dialog, in order; an empty one cancels
    QStringList errors;

    std::optional<QString> OpenFileName(QWidget*, const QString&, const QString&) override { return Next(); }
    std::optional<QString> SaveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return Next();
    }
    void ErrorBox(QWidget*, const QString& text) override { errors << text; }

private:
    std::optional<QString> Next()
    {
        if (answers.isEmpty() || answers.front().isEmpty()) {
            if (!answers.isEmpty())
                answers.removeFirst();
            return std::nullopt;
        }
        return answers.takeFirst();
    }
};

// The test design of the recorded run: 12 dipoles, two notches.
const kvnec::Inputs kSmall{"1", "50", "9,6", "1", "1.6", "6"};
const kvnec::Inputs kReadme{"1.4", "75", "11,5", "1", "2", "8"};

// The process groups still alive whose leader's number is listed.
int LiveGroups(const std::set<int>& leaders)
{
    int live = 0;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs)) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(proc.filePath(entry) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid pgrp ...: after the last ')'.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && leaders.count(fields[2].toInt()))
            ++live;
    }
    return live;
}

QAction* MenuAction(CheckWindow& w, const QString& text)
{
    for (QAction* a : w.FileMenu()->actions()) {
        if (a->text().startsWith(text))
            return a;
    }
    return nullptr;
}

}  // namespace

class CheckWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir bin_, scratch_;
    QByteArray path_;

    // The stand-in as "nec2c", first on PATH; scratch folders in a folder of
    // the test's own, empty before each test.
    void UseStandIn(const QByteArray& delay, const QByteArray& fail = {}, const QByteArray& pids = {})
    {
        qputenv("PATH", bin_.path().toUtf8() + ":" + path_);
        qputenv("KVS_DELAY", delay);
        qputenv("KVS_FAIL", fail);
        if (fail.isEmpty())
            qunsetenv("KVS_FAIL");
        qputenv("KVS_PIDS", pids);
        if (pids.isEmpty())
            qunsetenv("KVS_PIDS");
    }

    static bool RunToEnd(CheckWindow& w, int seconds)
    {
        QSignalSpy finished(&w, &CheckWindow::CheckFinished);
        w.StartCheck();
        return finished.wait(seconds * 1000);
    }

    // The points of the SWR curve the window shows; fails the test when one
    // lies outside the chart's axes.
    static int SwrPointsWithinAxes(CheckWindow& w)
    {
        for (QAbstractSeries* s : w.SwrChart()->series()) {
            if (s->name() != QStringLiteral("КСВ"))
                continue;
            const auto axes = s->attachedAxes();
            const auto* x = static_cast<QValueAxis*>(axes.value(0));
            const auto* y = static_cast<QValueAxis*>(axes.value(1));
            const QList<QPointF> points = static_cast<QLineSeries*>(s)->points();
            for (const QPointF& p : points) {
                if (!x || !y || p.x() < x->min() || p.x() > x->max() || p.y() < y->min() || p.y() > y->max()) {
                    qWarning() << "point" << p << "outside the axes";
                    return -1;
                }
            }
            return static_cast<int>(points.size());
        }
        return 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(bin_.isValid() && scratch_.isValid());
        QVERIFY(QFile::link(QStringLiteral(KV_STANDIN), bin_.filePath(QStringLiteral("nec2c"))));
        qputenv("KVS_DATA", KV_CHECK_DATA);
        qputenv("TMPDIR", scratch_.path().toUtf8());
        path_ = qgetenv("PATH");
    }

    void cleanup()
    {
        qputenv("PATH", path_);
        QCOMPARE(QDir(scratch_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    void theProgressMovesAndTheCurvesHoldThePoints()
    {
        UseStandIn("0.02");
        ScriptedDialogs dialogs;
        CheckWindow w(dialogs);
        QCOMPARE(w.windowTitle(), QStringLiteral("Кварнис — проверка и чертёж"));
        w.SetInputs(kSmall);
        // In sight, the SWR chart follows the sweep in place.
        w.show();
        w.Tabs()->setCurrentIndex(1);
        QList<int> progress;
        QStringList titles;
        connect(&w, &CheckWindow::PointsArrived, this, [&](int) {
            progress << w.Progress()->value();
            titles << w.windowTitle();
        });
        QVERIFY(RunToEnd(w, 60));
        // The title follows the progress, then tells the check is done.
        QCOMPARE(titles.back(), QStringLiteral("101 из 101 частот — Кварнис — проверка и чертёж"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Проверено — Кварнис — проверка и чертёж"));
        QVERIFY2(progress.size() >= 20, qPrintable(QString::number(progress.size())));  // 34 runs of 3
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QVERIFY(progress.front() < 10);
        QCOMPARE(progress.back(), 101);
        // The recorded sweep's two notches get points added between the 101
        // (the stand-in answers an added frequency with its nearest one),
        // drawn in frequency order with the rest.
        const std::size_t rows = w.ShownRows().size();
        QVERIFY2(rows > 101, qPrintable(QString::number(rows)));
        QVERIFY(std::is_sorted(
            w.ShownRows().begin(), w.ShownRows().end(), [](const auto& a, const auto& b) { return a.mhz < b.mhz; }));
        QCOMPARE(SwrPointsWithinAxes(w), static_cast<int>(rows));
        // The chart names the design in the window's words, with its comma (λ typed as 1.6).
        const QString chartTitle = w.SwrChart()->title();
        QVERIFY2(chartTitle.startsWith(QStringLiteral("a 1 мм, Rвх 50 Ом, КУ 9,6 дБ, λ 1…1,6 м, d 6 мм: tau 0,")),
            qPrintable(chartTitle));
        QCOMPARE(w.Smith()->Simulated().size(), rows);
        // The drawing shows the design checked, dipole for dipole.
        QCOMPARE(w.Drawing()->Geometry().dipoles.size(), w.Design()->dipoles.size());
        QCOMPARE(w.Patterns().ePlane.size(), 3u);
        QCOMPARE(w.Patterns().hPlane.size(), 3u);
        QVERIFY(w.DomainShown().isEmpty());
        // Pointing at the middle of the SWR chart tells that frequency's values.
        auto* view = qobject_cast<QChartView*>(w.Tabs()->currentWidget());
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->chart()->plotArea().width() > 0, kvtest::kEventWaitMs);
        const QPointF middle = view->chart()->plotArea().center();
        const QPoint at = view->mapFromScene(view->chart()->mapToScene(middle));
        QTest::mouseMove(view->viewport(), at);
        const double mhz = view->chart()->mapToValue(middle, view->chart()->series().front()).x();
        const auto nearest = std::min_element(w.ShownRows().begin(), w.ShownRows().end(),
            [&](const auto& a, const auto& b) { return std::abs(a.mhz - mhz) < std::abs(b.mhz - mhz); });
        const QString shown = w.statusBar()->currentMessage();
        QVERIFY2(shown.startsWith(QString::fromStdString(kvnec::CommaNumber(nearest->mhz, 3)) +
                     QStringLiteral(" МГц: КСВ ") + QString::fromStdString(kvnec::CommaNumber(nearest->swr, 2)) +
                     QStringLiteral(", R ")),
            qPrintable(shown));
        for (const QString& item : {QStringLiteral("Сохранить CSV"), QStringLiteral("Сохранить колоду NEC")})
            QVERIFY(MenuAction(w, item)->isEnabled());
        // A second check starts its charts anew: no point of the first stays.
        QVERIFY(RunToEnd(w, 60));
        QCOMPARE(SwrPointsWithinAxes(w), static_cast<int>(rows));
    }

    // Each chart against frequency follows the sweep in place while it is in
    // sight and catches up when it comes in sight; at the end it draws, byte
    // for byte in both file formats, what the chart drawn from the whole
    // sweep at once (the window's export) draws.
    void theChartsAtTheEndAreThoseOfTheWholeSweep()
    {
        UseStandIn("0.02");
        QTemporaryDir out;
        ScriptedDialogs dialogs;
        CheckWindow w(dialogs);
        w.SetInputs(kSmall);
        w.show();
        w.Tabs()->setCurrentIndex(1);
        // Halfway the gain chart comes in sight and follows the rest; the
        // SWR chart, left with half the sweep, catches up at the end.
        QList<int> shownAt;
        connect(&w, &CheckWindow::PointsArrived, this, [&](int done) {
            shownAt << w.Tabs()->currentIndex();
            if (done >= 50)
                w.Tabs()->setCurrentIndex(2);
        });
        QVERIFY(RunToEnd(w, 60));
        QVERIFY2(shownAt.count(1) >= 3 && shownAt.count(2) >= 3, qPrintable(QString::number(shownAt.size())));
        const struct {
            const char* item;
            QChart* (CheckWindow::*chart)();
        } charts[] = {
            {"Сохранить график КСВ", &CheckWindow::SwrChart}, {"Сохранить график усиления", &CheckWindow::GainChart}};
        for (const auto& c : charts) {
            for (const auto format : {kvnec::PlotFormat::Svg, kvnec::PlotFormat::Png}) {
                const QString path =
                    out.filePath(format == kvnec::PlotFormat::Svg ? QStringLiteral("c.svg") : QStringLiteral("c.png"));
                dialogs.answers << path;
                MenuAction(w, QString::fromUtf8(c.item))->trigger();
                QFile file(path);
                QVERIFY2(file.open(QIODevice::ReadOnly), c.item);
                const QByteArray whole = file.readAll();
                QVERIFY2(kvnec::DrawChart(*(w.*c.chart)(), format) == whole, c.item);
            }
        }
        QVERIFY(dialogs.errors.isEmpty());
    }

    void theVerdictSaysEachCriterionInRussian()
    {
        UseStandIn("0");
        ScriptedDialogs dialogs;
        CheckWindow w(dialogs);
        w.SetInputs(kSmall);
        QVERIFY(RunToEnd(w, 60));
        const QString v = w.Verdict();
        // The notches' edges and peaks lie on points added between the
        // recorded ones (the stand-in answers them with the nearest one).
        for (const char* line : {"Обещание таблицы выполнено.",
                 "✓ Усиление вперёд в среднем по полосе 9,51 дБи при заданном 9,60 дБ (отклонение -0,09 дБ",
                 "✓ КСВ ≤ 2,5 на 93 % полосы (нужно не меньше 90 %).", "Наибольший КСВ 6,61 на 224,54 МГц.",
                 "• 222,44–226,66 МГц, пик КСВ 6,61 на 224,54 МГц", "• 263,60–267,18 МГц, пик КСВ 3,60 на 264,84 МГц",
                 "✓ Отношение вперёд/назад (медиана) 22,1 дБ", "✓ Проверка мощности"}) {
            QVERIFY2(v.contains(QString::fromUtf8(line)), qPrintable(line + QStringLiteral("\n---\n") + v));
        }
    }

    void cancelStopsEveryStandInAndLeavesNoFolder()
    {
        // The stand-ins hold until they are killed: no clock of theirs ends a
        // run while the test looks at it.
        QTemporaryDir pids;
        UseStandIn("hold", {}, pids.path().toUtf8());
        ScriptedDialogs dialogs;
        CheckWindow w(dialogs);
        w.SetInputs(kSmall);
        QSignalSpy finished(&w, &CheckWindow::CheckFinished);
        w.StartCheck();
        QTRY_VERIFY_WITH_TIMEOUT(QDir(pids.path()).entryList(QDir::Files).size() >= 2, kvtest::kEventWaitMs);
        std::set<int> leaders;
        for (const QString& name : QDir(pids.path()).entryList(QDir::Files))
            leaders.insert(name.toInt());
        // Each a shell and its child, both alive before the file was written.
        QCOMPARE(LiveGroups(leaders), static_cast<int>(leaders.size()) * 2);
        w.CancelCheck();
        QVERIFY(finished.wait(kvtest::kEventWaitMs));
        QVERIFY(!w.Running());
        QCOMPARE(w.Message(), QStringLiteral("Проверка отменена."));
        QCOMPARE(w.windowTitle(), QStringLiteral("Проверка отменена — Кварнис — проверка и чертёж"));
        QCOMPARE(w.PointsDone(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(LiveGroups(leaders), 0, kvtest::kEventWaitMs);
        QCOMPARE(QDir(pids.path()).entryList(QDir::Files).size(), leaders.size());  // no run started after
    }

    void aMissingOrFailingSolverIsToldInRussian_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << true
                                 << QStringLiteral(
                                        "Программа nec2c не найдена. Установите пакет nec2c: sudo apt install nec2c");
        QTest::newRow("failing") << false
                                 << QStringLiteral("Решатель nec2c завершился с ошибкой: nec2c failed (exit 3): "
                                                   "GW card 3: segment count out of range");
    }

    void aMissingOrFailingSolverIsToldInRussian()
    {
        QFETCH(bool, missing);
        QFETCH(QString, message);
        QTemporaryDir empty;
        if (missing)
            qputenv("PATH", empty.path().toUtf8());
        else
            UseStandIn("0", "GW card 3: segment count out of range");
        ScriptedDialogs dialogs;
        CheckWindow w(dialogs);
        w.SetInputs(kSmall);
        QVERIFY(RunToEnd(w, 30));
        QCOMPARE(w.Message(), message);
        QCOMPARE(w.Verdict(), message);
        QCOMPARE(w.windowTitle(), QStringLiteral("Проверка не удалась — Кварнис — проверка и чертёж"));
        QVERIFY(!MenuAction(w, QStringLiteral("Сохранить CSV"))->isEnabled());
    }

    void theCommandsStopsAndTheDomainAreShown()
    {
        UseStandIn("0");
        ScriptedDialogs dialogs;
        CheckWindow w(dialogs);
        kvnec::Inputs badGain = kSmall;
        badGain.gain = "7";
        w.SetInputs(badGain);
        w.StartCheck();
        QVERIFY(!w.Running());
        QVERIFY2(w.Message().startsWith(QStringLiteral("Попробуйте выбрать КУ в пределах")), qPrintable(w.Message()));
        // Rвх 100 ohm: the table promises nothing there.
        kvnec::Inputs high = kSmall;
        high.inputResistance = "100";
        w.SetInputs(high);
        QVERIFY(RunToEnd(w, 60));
        QVERIFY2(w.DomainShown().contains(QStringLiteral("Rвх 100 Ом: вне 50–75 Ом")), qPrintable(w.DomainShown()));
    }

    void exportsGoThroughTheWritersAndAMeasuredSweepLiesOver()
    {
        UseStandIn("0");
        QTemporaryDir out;
        ScriptedDialogs dialogs;
        CheckWindow w(dialogs);
        w.SetInputs(kSmall);
        QVERIFY(RunToEnd(w, 60));
        const struct {
            const char* item;
            const char* file;
            QByteArray start;
        } exports[] = {
            {"Сохранить колоду NEC", "lpda.nec", "CM "},
            {"Сохранить CSV", "sweep.csv", "f_MHz,gain_dBi,FB_dB,R_ohm,X_ohm,SWR,power\n"},
            {"Сохранить JSON", "sweep.json", "{"},
            {"Сохранить Touchstone", "sim.s1p", "! "},
            {"Сохранить график КСВ", "swr.svg", "<?xml"},
            {"Сохранить диаграмму в плоскости E", "e.png", "\x89PNG"},
        };
        for (const auto& e : exports) {
            dialogs.answers << out.filePath(QString::fromUtf8(e.file));
            MenuAction(w, QString::fromUtf8(e.item))->trigger();
            QFile f(out.filePath(QString::fromUtf8(e.file)));
            QVERIFY2(f.open(QIODevice::ReadOnly), e.file);
            QVERIFY2(f.readAll().startsWith(e.start), e.file);
        }
        QVERIFY(dialogs.errors.isEmpty());
        // The simulated sweep read back as a measured one lies on it.
        dialogs.answers << out.filePath(QStringLiteral("sim.s1p"));
        MenuAction(w, QStringLiteral("Открыть измерение"))->trigger();
        QCOMPARE(w.MeasuredRows().size(), w.ShownRows().size());
        for (std::size_t i = 0; i < w.ShownRows().size(); ++i) {
            QVERIFY(std::abs(w.MeasuredRows()[i].zin - w.ShownRows()[i].zin) < 1e-3 * std::abs(w.ShownRows()[i].zin));
            QVERIFY(std::abs(w.MeasuredRows()[i].swr - w.ShownRows()[i].swr) < 1e-3 * w.ShownRows()[i].swr);
        }
        QCOMPARE(w.Smith()->Measured().size(), w.ShownRows().size());
        QStringList names;
        for (QAbstractSeries* s : w.SwrChart()->series())
            names << s->name();
        QVERIFY2(names.contains(QStringLiteral("КСВ, измеренный")), qPrintable(names.join(", ")));
        // A file that is no Touchstone is refused by line.
        QFile bad(out.filePath(QStringLiteral("bad.s1p")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("# MHZ Z RI R 50\n145 1 2\n");
        bad.close();
        QVERIFY(!w.OpenMeasured(bad.fileName()));
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY(dialogs.errors[0].contains(QStringLiteral("line 1: Z parameters")));
    }

    void theBuildSheetIsSavedWithTheReasonWhenTheArmsToleranceIsMissing()
    {
        // No check first: the sheet takes the design from the fields. The
        // solver fails, so the arms' tolerance is missing, and the sheet is
        // written all the same with the reason in the message.
        UseStandIn("0", "cannot run");
        QTemporaryDir out;
        ScriptedDialogs dialogs;
        CheckWindow w(dialogs);
        w.SetInputs(kSmall);
        QSignalSpy finished(&w, &CheckWindow::BuildSheetFinished);
        const QString path = out.filePath(QStringLiteral("sheet.pdf"));
        dialogs.answers << path;
        QAction* save = MenuAction(w, QStringLiteral("Сохранить лист сборки"));
        QVERIFY(save);
        save->trigger();
        QVERIFY(!save->isEnabled());  // one sheet at a time
        QCOMPARE(w.windowTitle(), QStringLiteral("Лист сборки… — Кварнис — проверка и чертёж"));
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(save->isEnabled());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("%PDF"));
        QVERIFY2(w.Message().contains(QStringLiteral("без допуска плеч")), qPrintable(w.Message()));
        QVERIFY2(w.Message().contains(QStringLiteral("cannot run")), qPrintable(w.Message()));
        QCOMPARE(w.windowTitle(), QStringLiteral("Лист сборки записан без допуска плеч — Кварнис — проверка и чертёж"));
        QVERIFY(dialogs.errors.isEmpty());
    }

    void aSavedModelAndTheSixOptionsGiveTheSameDesign()
    {
        UseStandIn("0");
        const CheckStart start = ParseCheckArguments(
            {"--radius", "1", "--rin", "50", "--gain", "9,6", "--lambda-min=1", "--lambda-max", "1.6", "--tube", "6"});
        QVERIFY(start.error.isEmpty());
        QVERIFY(start.hasInputs);
        // The model the program saves for the same six values.
        const kvnec::TableDir table(kvnec::DefaultTable());
        QTemporaryDir dir;
        const QString maa = dir.filePath(QStringLiteral("lpda.maa"));
        {
            std::ofstream f(maa.toStdString(), std::ios::binary);
            f << kv::ModelSavedForm(kvnec::Calculate(kSmall, table.dir).modelLines);
        }
        const CheckStart byFile = ParseCheckArguments({maa});
        QCOMPARE(byFile.maaFile, maa);
        ScriptedDialogs dialogs;
        CheckWindow typed(dialogs), opened(dialogs);
        typed.SetInputs(start.inputs);
        QVERIFY(opened.OpenModel(byFile.maaFile));
        QVERIFY(RunToEnd(typed, 60));
        QVERIFY(RunToEnd(opened, 60));
        const kvnec::Design a = *typed.Design(), b = *opened.Design();
        QCOMPARE(b.dipoles.size(), a.dipoles.size());
        for (std::size_t k = 0; k < a.dipoles.size(); ++k) {
            QCOMPARE(b.dipoles[k].halfLength, a.dipoles[k].halfLength);
            QCOMPARE(b.dipoles[k].x, a.dipoles[k].x);
        }
        QCOMPARE(b.rin, a.rin);
        QVERIFY(std::abs(b.lineZ - a.lineZ) < 1e-6 * a.lineZ);
        QCOMPARE(opened.ShownRows().size(), typed.ShownRows().size());
        // Without the gain asked, the gain is not judged.
        QVERIFY(opened.Verdict().contains(QStringLiteral("критерий не проверяется")));

        // Each usage error names what is wrong.
        const struct {
            QStringList arguments;
            QString names;
        } bad[] = {
            {{"--radius", "1"}, "--rin, --gain, --lambda-min, --lambda-max, --tube"},
            {{"--colour", "red"}, "--colour"},
            {{"-colour=red"}, "-colour"},
            {{"a.maa", "b.maa"}, "a.maa, b.maa"},
            {{"--tube"}, "--tube"},
            {{maa, "--radius", "1", "--rin", "50", "--gain", "9,6", "--lambda-min", "1", "--lambda-max", "1.6",
                 "--tube", "6"},
                "model file or the six values"},
        };
        for (const auto& c : bad) {
            const CheckStart wrong = ParseCheckArguments(c.arguments);
            QCOMPARE(wrong.action, CheckStart::Action::UsageError);
            QVERIFY2(wrong.error.contains(c.names), qPrintable(c.arguments.join(' ') + ": " + wrong.error));
        }
        QCOMPARE(ParseCheckArguments({"--version"}).action, CheckStart::Action::Version);
        QCOMPARE(ParseCheckArguments({"--", "-odd.maa"}).maaFile, QStringLiteral("-odd.maa"));
    }

    // The README's example with the real nec2c; leaves a screenshot of the
    // window when KV_SCREENSHOT is set.
    void theReadmeExampleWithTheRealSolver()
    {
        if (!qEnvironmentVariableIsSet("KV_REAL_SOLVER"))
            QSKIP("the real solver runs in its own ctest entry");
        ScriptedDialogs dialogs;
        CheckWindow w(dialogs);
        w.SetInputs(kReadme);
        w.resize(1200, 860);
        w.show();
        QVERIFY(RunToEnd(w, 600));
        QVERIFY2(w.Verdict().startsWith(QStringLiteral("Обещание таблицы выполнено.")), qPrintable(w.Verdict()));
        // Its narrow resonance between 167,48 and 168,64 МГц (two of the 101
        // points) is resolved by the points added there, drawn with the
        // rest, and its SWR peak is the band's.
        QVERIFY2(w.Verdict().contains(QStringLiteral("Наибольший КСВ 1,24 на 168,20 МГц.")), qPrintable(w.Verdict()));
        const auto inside = std::count_if(
            w.ShownRows().begin(), w.ShownRows().end(), [](const auto& r) { return r.mhz > 167.48 && r.mhz < 168.64; });
        QVERIFY2(inside >= 5, qPrintable(QString::number(inside)));
        w.Tabs()->setCurrentIndex(1);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(SwrPointsWithinAxes(w), static_cast<int>(w.ShownRows().size()));
        QCOMPARE(w.Patterns().ePlane.size(), 3u);
        const QString shots = qEnvironmentVariable("KV_SCREENSHOT");
        if (!shots.isEmpty()) {
            for (int tab : {1, 2, 3, 4, 0}) {
                // The tab's chart is built as it opens; its layout settles in
                // the events that posts.
                w.Tabs()->setCurrentIndex(tab);
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                QVERIFY(w.grab().save(shots + QStringLiteral("_tab%1.png").arg(tab)));
            }
        }
    }
};

QTEST_MAIN(CheckWindowTest)
#include "check_window_test.moc"
