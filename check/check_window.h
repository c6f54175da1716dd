// kvarnis-check's window: a design from the six values or a saved model,
// checked with nec2c (the sweep of `kvarnis-nec check`) without holding the
// window up, shown as a verdict in words and as charts, with a measured
// sweep laid over and every export of the command line. The check itself
// runs in kvnec::CheckRunner and is kept in a kvnec::CheckSweep
// (solver/check_run.h); the window starts it and shows what it reports.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QMainWindow>

#include "nec/build_sheet.h"
#include "nec/criteria.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec/export.h"
#include "nec/pattern.h"
#include "nec2c/check_run.h"
#include "nec2c/evaluate.h"
#include "plots/antenna_view.h"
#include "plots/plots.h"

class CheckDialogs;
class QAction;
class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class SmithChart;

inline const QString kCheckWindowTitle = QStringLiteral("Кварнис — проверка и чертёж");

class CheckWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit CheckWindow(CheckDialogs& dialogs, QWidget* parent = nullptr);
    ~CheckWindow() override;

    // Fills the six fields (as typed, either decimal separator).
    void SetInputs(const kvnec::Inputs& inputs);
    // Opens a model the program saved; its design is checked until a field
    // is edited. False (with the reason shown) when it cannot be read.
    bool OpenModel(const QString& path);
    // Lays a measured sweep (Touchstone .s1p) over the simulated one.
    bool OpenMeasured(const QString& path);

    // "Проверить" and "Отменить".
    void StartCheck();
    void CancelCheck();
    bool Running() const { return runner_.Running(); }

    // "Сохранить лист сборки…": asks for a PDF or SVG name, works out the
    // arms' tolerance with two solver sweeps beside the window, then writes
    // the sheet; BuildSheetFinished tells when it is written (or failed).
    void SaveBuildSheet();
    bool SavingBuildSheet() const { return sheetWorker_.joinable(); }

    // What the window holds and shows, for the tests and the benchmark.
    std::optional<kvnec::Design> Design() const { return sweep_.Checked(); }
    int PointsDone() const { return sweep_.PointsDone(); }
    const std::vector<kvnec::SweepRow>& ShownRows() const { return sweep_.Rows(); }
    const std::vector<kvnec::SweepRow>& MeasuredRows() const { return sweep_.Measured(); }
    QString Message() const;
    QString Verdict() const;
    QString DomainShown() const;  // empty when hidden
    QProgressBar* Progress() const { return progress_; }
    QTabWidget* Tabs() const { return tabs_; }
    QMenu* FileMenu() const { return fileMenu_; }
    SmithChart* Smith();  // brought up to date now when stale
    kvnec::AntennaView* Drawing() const { return drawing_; }
    QChart* SwrChart();  // brought up to date now when stale
    QChart* GainChart();
    const kvnec::PatternCuts& Patterns() const { return sweep_.Patterns(); }

signals:
    // A run of frequencies arrived; the sweep ended (complete, failed or
    // stopped) and the worker is joined.
    void PointsArrived(int done);
    void CheckFinished();
    void BuildSheetFinished(bool written);

private:
    void BuildMenus();
    QWidget* BuildInputs();
    std::optional<kvnec::Design> PrepareDesign(std::optional<double>& gainAsked);
    void ChunkArrived(unsigned run, int first, const std::vector<kvnec::FrequencyResult>& results);
    void SweepEnded(unsigned run, const kvnec::SweepOutcome& outcome);
    void PatternsArrived(unsigned run, const kvnec::PatternsOutcome& patterns);
    void WorkerDone(unsigned run);
    void ShowArrived();
    void ShowMeasuredOnSmith();
    void RefreshCharts();
    void BuildVisibleChart();
    struct FrequencyTab;
    void UpdateChart(FrequencyTab& tab);
    void ShowPointed(double mhz, bool measured);
    void ShowMessage(const QString& text, bool failure);
    void ShowState(const QString& state);
    void SetRunning(bool running);
    kvnec::PlotInput CurrentPlot() const;
    bool ExportText(const QString& caption, const QString& suggested, const QString& filter,
        const std::function<std::string()>& text);
    void ExportChart(const QString& caption, const QString& suggested, const std::function<QChart*()>& chart);
    void WriteSheet(
        const kvnec::Design& design, kvnec::BuildSheet sheet, const QString& path, const QString& armsError);

    CheckDialogs& dialogs_;
    QLineEdit* fields_[6] = {};
    QPushButton* checkButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* source_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* domain_ = nullptr;
    QPlainTextEdit* verdict_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    // A tab of a plot against frequency: its view, this check's chart there
    // (owned by the view once built) and whether it lags the rows.
    struct FrequencyTab {
        kvnec::FrequencyChart::Kind kind;
        QChartView* view = nullptr;
        kvnec::FrequencyChart* chart = nullptr;
        bool stale = false;
    };
    FrequencyTab swr_{kvnec::FrequencyChart::Kind::SwrImpedance};
    FrequencyTab gain_{kvnec::FrequencyChart::Kind::GainFb};
    QWidget* patterns_ = nullptr;  // the tab of the two pattern charts
    QChartView* eView_ = nullptr;
    QChartView* hView_ = nullptr;
    bool patternsStale_ = false;  // cuts arrived that its charts do not show
    SmithChart* smith_ = nullptr;
    bool smithStale_ = false;                // its simulated trace lags the rows
    kvnec::AntennaView* drawing_ = nullptr;  // the design of the last check, to scale
    QMenu* fileMenu_ = nullptr;
    QList<QAction*> exports_;  // enabled once a sweep is complete
    QTimer* refresh_ = nullptr;

    std::optional<kvnec::Design> modelDesign_;  // of an opened .maa, until a field is edited
    QString modelName_;
    kvnec::Inputs inputs_;    // as typed for the last check; empty for a saved model
    std::string title_;       // of the files: the deck, the Touchstone (kvnec::FileTitle)
    std::string chartTitle_;  // of the charts (kvnec::ShownTitle)
    kvnec::SolverSettings settings_;
    kvnec::CheckSweep sweep_;  // the last check, as far as it came

    unsigned run_ = 0;  // the check whose results count; earlier ones' are dropped
    kvnec::CheckRunner runner_;
    std::shared_ptr<kvnec::StopToken> sheetStop_;
    std::thread sheetWorker_;
    QAction* sheetAction_ = nullptr;
};
