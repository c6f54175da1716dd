/*
 * Drives a check from input to display: a design comes from the six fields or an opened model, a
 * background runner solves it, and its events are queued to the window's thread, where sweep_
 * collects them and the charts, verdict and exports read them. A run number tells one check's
 * events from another's. Charts are marked stale when data changes and brought up to date when
 * their tab is in sight. The build sheet has a worker thread and stop token of its own. Both
 * workers have to end before the window does, which the destructor sees to.
 */
#include "check/check_window.h"

#include <QAction>
#include <QChartView>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "check/check_dialogs.h"
#include "check/smith_chart.h"
#include "command/command.h"
#include "nec/design_title.h"
#include "nec/maa.h"
#include "nec/text_file.h"
#include "nec/verdict_text.h"
#include "nec2c/table_dir.h"
#include "plots/build_sheet_file.h"
#include "plots/plots.h"

namespace {

// The progress, the title and the chart in sight take the points that
// arrived at most this often (the first points and the last at once): an
// update moves the lines of the chart already shown and lays it out anew,
// a few milliseconds, so four a second keep the curves growing while the
// solver keeps its processors.
constexpr int kRefreshMs = 250;

// A chart view that tells the frequency under the pointer.
class PointingChartView : public QChartView {
public:
    explicit PointingChartView(std::function<void(double)> pointed)
        : pointed_(std::move(pointed))
    {
        setRenderHint(QPainter::Antialiasing);
        // Without tracking, Qt sends move events only while a button is held down.
        setMouseTracking(true);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        QChartView::mouseMoveEvent(event);
        // A new QChart has no series, and front() below needs at least one.
        if (!chart() || chart()->series().isEmpty())
            return;
        // The event is in widget coordinates; it goes through the scene to the chart's own, in
        // which plotArea and mapToValue work.
        const QPointF inChart = chart()->mapFromScene(mapToScene(event->position().toPoint()));
        // Margins, title and legend are outside the plot area and report nothing. Only x is passed
        // on, the frequency in MHz.
        if (chart()->plotArea().contains(inChart))
            pointed_(chart()->mapToValue(inChart, chart()->series().front()).x());
    }

private:
    std::function<void(double)> pointed_;
};

// A progress bar drawn by the style once for each state (value, text,
// size, palette) and then copied: the window may be repainted whole many
// times a second while the bar moves four times, and Fusion's bar, its
// frame, gradient and lines, took a fifth of a whole repaint.
class CopiedProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionProgressBar option;
        initStyleOption(&option);
        const qreal ratio = devicePixelRatioF();
        // The key has to hold everything the drawing depends on. A property left out would leave
        // an outdated picture on the screen when it alone changes.
        const auto state = std::make_tuple(option.minimum, option.maximum, option.progress, option.text,
            static_cast<int>(option.state), option.palette.cacheKey(), size(), ratio);
        if (drawn_.isNull() || state != state_) {
            // Sized in device pixels and told its ratio, so that drawing in logical coordinates
            // stays sharp: a bar of 200 by 20 at ratio 2 gets 400 by 40 pixels.
            drawn_ = QPixmap(size() * ratio);
            drawn_.setDevicePixelRatio(ratio);
            // A new QPixmap has undefined content; the transparent fill lets the window show
            // wherever the style draws nothing.
            drawn_.fill(Qt::transparent);
            QPainter p(&drawn_);
            style()->drawControl(QStyle::CE_ProgressBar, &option, &p, this);
            state_ = state;
        }
        QPainter(this).drawPixmap(0, 0, drawn_);
    }

private:
    QPixmap drawn_;
    std::tuple<int, int, int, QString, int, qint64, QSize, qreal> state_;
};

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

QString CommaNumber(double value, int decimals)
{
    return Q(kvnec::CommaNumber(value, decimals));
}

// Rows on the Smith chart, against the resistance `r0`.
std::vector<SmithChart::Point> SmithPoints(const std::vector<kvnec::SweepRow>& rows, double r0)
{
    std::vector<SmithChart::Point> points;
    points.reserve(rows.size());
    for (const kvnec::SweepRow& r : rows)
        points.push_back({r.mhz, kvnec::Reflection(r.zin, r0)});
    return points;
}

// Replaces the chart a view shows, deleting the previous one.
void Show(QChartView* view, QChart* chart)
{
    // setChart gives the view ownership of the new chart and releases the previous one to the
    // caller, so its pointer is fetched before the swap and deleted after it.
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

}  // namespace

CheckWindow::CheckWindow(CheckDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs)
{
    setWindowTitle(kCheckWindowTitle);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(BuildInputs());

    auto* row = new QHBoxLayout;
    checkButton_ = new QPushButton(QStringLiteral("Проверить"), central);
    cancelButton_ = new QPushButton(QStringLiteral("Отменить"), central);
    cancelButton_->setEnabled(false);
    progress_ = new CopiedProgressBar(central);
    // Only for the display before the first check; StartCheck sets the range again from the sweep.
    progress_->setRange(0, settings_.frequencies);
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("%v из %m частот"));
    row->addWidget(checkButton_);
    row->addWidget(cancelButton_);
    row->addWidget(progress_, 1);
    layout->addLayout(row);
    connect(checkButton_, &QPushButton::clicked, this, &CheckWindow::StartCheck);
    connect(cancelButton_, &QPushButton::clicked, this, &CheckWindow::CancelCheck);

    source_ = new QLabel(central);
    source_->setWordWrap(true);
    message_ = new QLabel(central);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    domain_ = new QLabel(central);
    domain_->setWordWrap(true);
    domain_->setStyleSheet(QStringLiteral("QLabel { color: #a01010; font-weight: bold; }"));
    domain_->hide();
    layout->addWidget(source_);
    layout->addWidget(message_);
    layout->addWidget(domain_);

    tabs_ = new QTabWidget(central);
    verdict_ = new QPlainTextEdit(tabs_);
    verdict_->setReadOnly(true);
    tabs_->addTab(verdict_, QStringLiteral("Вывод"));
    // These two views point into the simulated sweep; the Smith chart's signal brings its own flag
    // for measured points.
    auto pointed = [this](double mhz) { ShowPointed(mhz, false); };
    swr_.view = new PointingChartView(pointed);
    gain_.view = new PointingChartView(pointed);
    tabs_->addTab(swr_.view, QStringLiteral("КСВ и импеданс"));
    tabs_->addTab(gain_.view, QStringLiteral("Усиление и F/B"));
    patterns_ = new QWidget(tabs_);
    // One above the other: each chart keeps the window's width for its
    // title and the legend beside the circle, which side by side cut both.
    auto* patternColumn = new QVBoxLayout(patterns_);
    eView_ = new QChartView(patterns_);
    hView_ = new QChartView(patterns_);
    eView_->setRenderHint(QPainter::Antialiasing);
    hView_->setRenderHint(QPainter::Antialiasing);
    patternColumn->addWidget(eView_);
    patternColumn->addWidget(hView_);
    tabs_->addTab(patterns_, QStringLiteral("Диаграммы направленности"));
    smith_ = new SmithChart(tabs_);
    smith_->SetSwrLimit(kvnec::kPromise.swrLimit);
    connect(smith_, &SmithChart::Pointed, this, &CheckWindow::ShowPointed);
    tabs_->addTab(smith_, QStringLiteral("Диаграмма Смита"));
    drawing_ = new kvnec::AntennaView(tabs_);
    tabs_->addTab(drawing_, QStringLiteral("Чертёж"));
    layout->addWidget(tabs_, 1);
    // Connected after all tabs are in place: adding the first tab already emits currentChanged,
    // and BuildVisibleChart uses views that would not exist yet.
    connect(tabs_, &QTabWidget::currentChanged, this, &CheckWindow::BuildVisibleChart);
    setCentralWidget(central);

    refresh_ = new QTimer(this);
    // ChunkArrived starts the timer only when it is idle, so later points wait for the same
    // timeout and do not push it back.
    refresh_->setSingleShot(true);
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, &CheckWindow::ShowArrived);

    BuildMenus();
    statusBar()->showMessage(QStringLiteral("Наведите указатель на кривую, чтобы увидеть её значения."));
    resize(1100, 800);
}

CheckWindow::~CheckWindow()
{
    // Both workers post calls to this object, so each is told to stop and then waited for while
    // the object still exists. Calls already queued are dropped by Qt along with it.
    runner_.Stop();
    runner_.Wait();
    if (sheetStop_)
        sheetStop_->Stop();
    // A thread that has finished is still joinable until it is joined, and destroying a joinable
    // std::thread terminates the program.
    if (sheetWorker_.joinable())
        sheetWorker_.join();
}

QWidget* CheckWindow::BuildInputs()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // The fields are known by index only. The order of kInputCaptions has to agree with the value
    // lists in SetInputs, OpenModel and PrepareDesign, or a number would land under the wrong
    // caption.
    for (int i = 0; i < 6; ++i) {
        const std::string_view caption = kv::kInputCaptions[static_cast<std::size_t>(i)].caption;
        // A string_view need not end in a zero, so its length is passed along.
        auto* label = new QLabel(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())), box);
        fields_[i] = new QLineEdit(box);
        fields_[i]->setObjectName(QStringLiteral("Field%1").arg(i));
        label->setBuddy(fields_[i]);
        grid->addWidget(label, 0, i);
        grid->addWidget(fields_[i], 1, i);
        // A typed design replaces an opened model.
        connect(fields_[i], &QLineEdit::textEdited, this, [this] {
            // textEdited comes from the user's typing and not from setText, which is why SetInputs
            // has to drop the model itself.
            modelDesign_.reset();
            modelName_.clear();
        });
    }
    return box;
}

void CheckWindow::BuildMenus()
{
    fileMenu_ = menuBar()->addMenu(QStringLiteral("Файл"));
    fileMenu_->addAction(QStringLiteral("Открыть модель (.maa)…"), this, [this] {
        if (const auto name = dialogs_.OpenFileName(
                this, QStringLiteral("Открыть модель"), QStringLiteral("Модели MMANA (*.maa);;Все файлы (*)")))
            OpenModel(*name);
    });
    fileMenu_->addAction(QStringLiteral("Открыть измерение (.s1p)…"), this, [this] {
        if (const auto name = dialogs_.OpenFileName(
                this, QStringLiteral("Открыть измерение"), QStringLiteral("Touchstone (*.s1p);;Все файлы (*)")))
            OpenMeasured(*name);
    });
    fileMenu_->addSeparator();
    // The exports start disabled and are kept in exports_, from which SetRunning enables them once
    // a sweep is complete and no run is on. Their functions rely on this when they dereference
    // sweep_.Checked() without a test.
    auto addExport = [this](const QString& text, const std::function<void()>& what) {
        QAction* a = fileMenu_->addAction(text, this, what);
        a->setEnabled(false);
        exports_ << a;
    };
    addExport(QStringLiteral("Сохранить колоду NEC…"), [this] {
        // The content is passed as a function, which ExportText calls only after a name has been
        // chosen: a cancelled dialog costs no work.
        ExportText(QStringLiteral("Сохранить колоду NEC"), QStringLiteral("lpda.nec"),
            QStringLiteral("Колода NEC-2 (*.nec)"),
            [this] { return kvnec::WriteDeck(*sweep_.Checked(), settings_, title_, kvnec::DeckUse::Viewer).text; });
    });
    addExport(QStringLiteral("Сохранить CSV…"), [this] {
        ExportText(QStringLiteral("Сохранить CSV"), QStringLiteral("sweep.csv"), QStringLiteral("CSV (*.csv)"),
            [this] { return kvnec::SweepCsv(sweep_.Rows()); });
    });
    addExport(QStringLiteral("Сохранить JSON…"), [this] {
        ExportText(
            QStringLiteral("Сохранить JSON"), QStringLiteral("sweep.json"), QStringLiteral("JSON (*.json)"), [this] {
                return kvnec::SweepJson(*sweep_.Checked(), inputs_, sweep_.GainAsked(), sweep_.Rows(), sweep_.Figures(),
                    sweep_.VerdictOf());
            });
    });
    addExport(QStringLiteral("Сохранить Touchstone…"), [this] {
        ExportText(QStringLiteral("Сохранить Touchstone"), QStringLiteral("lpda.s1p"),
            QStringLiteral("Touchstone (*.s1p)"),
            [this] { return kvnec::TouchstoneS1p(sweep_.Rows(), sweep_.Checked()->rin, title_); });
    });
    fileMenu_->addSeparator();
    addExport(QStringLiteral("Сохранить график КСВ и импеданса…"), [this] {
        // The file gets a chart built for it from the current data, so it does not matter whether
        // the tab was ever opened or is stale.
        ExportChart(QStringLiteral("Сохранить график"), QStringLiteral("swr_impedance.svg"),
            [this] { return kvnec::SwrImpedanceChart(CurrentPlot()); });
    });
    addExport(QStringLiteral("Сохранить график усиления и F/B…"), [this] {
        ExportChart(QStringLiteral("Сохранить график"), QStringLiteral("gain_fb.svg"),
            [this] { return kvnec::GainFbChart(CurrentPlot()); });
    });
    addExport(QStringLiteral("Сохранить диаграмму в плоскости E…"), [this] {
        ExportChart(QStringLiteral("Сохранить диаграмму"), QStringLiteral("pattern_e_plane.svg"),
            [this] { return kvnec::PatternChart(CurrentPlot(), kvnec::PatternPlane::E); });
    });
    addExport(QStringLiteral("Сохранить диаграмму в плоскости H…"), [this] {
        ExportChart(QStringLiteral("Сохранить диаграмму"), QStringLiteral("pattern_h_plane.svg"),
            [this] { return kvnec::PatternChart(CurrentPlot(), kvnec::PatternPlane::H); });
    });
    fileMenu_->addSeparator();
    // Not one of the exports: it needs no finished check, since SaveBuildSheet can take the design
    // from the fields.
    sheetAction_ = fileMenu_->addAction(QStringLiteral("Сохранить лист сборки…"), this, &CheckWindow::SaveBuildSheet);
    fileMenu_->addSeparator();
    fileMenu_->addAction(QStringLiteral("Выход"), this, &QWidget::close);
}

void CheckWindow::SetInputs(const kvnec::Inputs& in)
{
    const std::string* values[] = {
        &in.radius, &in.inputResistance, &in.gain, &in.lambdaMin, &in.lambdaMax, &in.tubeDiameter};
    for (int i = 0; i < 6; ++i)
        fields_[i]->setText(Q(*values[i]));
    // The model would otherwise win over the new values in PrepareDesign.
    modelDesign_.reset();
    modelName_.clear();
}

bool CheckWindow::OpenModel(const QString& path)
{
    try {
        // Reading, parsing and deriving the design come before anything is changed, so a refused
        // file leaves the fields and the earlier model as they were.
        const kvnec::MaaModel model =
            kvnec::ParseMaa(kvnec::ReadTextFile(path.toStdString(), kvnec::kMaaLargestBytes, "the model"));
        const kvnec::Design d = kvnec::DesignOfSavedModel(model);
        // The fields show the model's design; the gain it was made for is
        // not in the file.
        const double values[] = {d.radiusMm, d.rin, 0, d.lambdaMin, d.lambdaMax, d.tubeMm};
        // Four decimals, then the trailing zeros go, and the comma too if nothing is left behind
        // it: 8,0000 becomes 8 and 0,3750 becomes 0,375. The gain at index 2 is emptied, so its 0
        // in the list is not shown.
        for (int i = 0; i < 6; ++i)
            fields_[i]->setText(i == 2 ? QString() : CommaNumber(values[i], 4).remove(QRegularExpression(",?0+$")));
        // The check later uses this design itself and not the fields, whose text is rounded to
        // four decimals.
        modelDesign_ = d;
        modelName_ = QFileInfo(path).fileName();
        source_->setText(QStringLiteral("Модель %1: %2 вибраторов, tau %3 (заданное усиление в файле не хранится)")
                             .arg(modelName_)
                             .arg(d.dipoles.size())
                             .arg(CommaNumber(d.tauShown, 5)));
        ShowMessage(QString(), false);
        return true;
    } catch (const std::exception& e) {
        ShowMessage(QStringLiteral("Модель %1 не прочитана: %2").arg(path, Q(e.what())), true);
        return false;
    }
}

bool CheckWindow::OpenMeasured(const QString& path)
{
    try {
        const kvnec::MeasuredSweep m = kvnec::ParseTouchstoneS1p(
            kvnec::ReadTextFile(path.toStdString(), kvnec::kLargestTouchstoneBytes, "the measured sweep"));
        // Reached only when the file has been parsed; after a refusal the measured sweep loaded
        // before stays.
        sweep_.SetMeasured(m);
        ShowMeasuredOnSmith();
        statusBar()->showMessage(
            Q(kvnec::MeasuredText(QFileInfo(path).fileName().toStdString(), sweep_.Measured().size())));
        RefreshCharts();
        return true;
    } catch (const std::exception& e) {
        dialogs_.ErrorBox(this, Q(kvnec::MeasuredRefusalText(path.toStdString(), e.what())));
        return false;
    }
}

std::optional<kvnec::Design> CheckWindow::PrepareDesign(std::optional<double>& gainAsked)
{
    // Cleared first, because a saved model brings neither a gain nor typed inputs, and those of an
    // earlier design must not be exported with it.
    gainAsked.reset();
    inputs_ = {};
    if (modelDesign_) {
        const std::string name = modelName_.toStdString();
        title_ = kvnec::FileTitle(name, *modelDesign_);
        chartTitle_ = kvnec::ShownTitle(name, *modelDesign_, ',');
        return modelDesign_;
    }
    kvnec::Inputs in;
    std::string* values[] = {&in.radius, &in.inputResistance, &in.gain, &in.lambdaMin, &in.lambdaMax, &in.tubeDiameter};
    for (int i = 0; i < 6; ++i)
        *values[i] = fields_[i]->text().toStdString();
    try {
        const kvnec::TableDir table(kvnec::DefaultTable());
        const kvnec::Design d = kvnec::MakeDesign(in, table.dir);
        gainAsked = kvnec::GainAsked(in);
        title_ = kvnec::FileTitle(in);
        // The charts speak the window's Russian, with its comma.
        chartTitle_ = kvnec::ShownTitle(in, d, kvnec::TitleWords::Russian, ',');
        source_->setText(QStringLiteral("Конструкция: tau %1, %2 вибраторов, длина %3 м, W %4 Ом")
                             .arg(CommaNumber(d.tauShown, 5))
                             .arg(d.dipoles.size())
                             .arg(CommaNumber(d.lengthM, 3), CommaNumber(d.wShown, 0)));
        // Stored last, so inputs_ stays empty when a step above throws.
        inputs_ = in;
        return d;
    } catch (const std::exception& e) {
        ShowMessage(Q(e.what()), true);
        return std::nullopt;
    }
}

void CheckWindow::StartCheck()
{
    // A second start would reset sweep_ while the events of the present run are still coming in.
    if (Running())
        return;
    std::optional<double> gainAsked;
    const std::optional<kvnec::Design> d = PrepareDesign(gainAsked);
    if (!d)
        return;
    drawing_->SetGeometry(kvnec::MakeBuildSheet(*d).geometry);
    // The sweep takes the new design before the views are reset, since the steps below read the
    // number of frequencies, the reference resistance and the chart data from it.
    sweep_.Begin(*d, settings_, title_, gainAsked);
    verdict_->setPlainText(QStringLiteral("Идёт расчёт…"));
    const QString domain = Q(kvnec::DomainWarning(*d));
    domain_->setText(domain);
    domain_->setVisible(!domain.isEmpty());
    progress_->setRange(0, sweep_.Frequencies());
    progress_->setValue(0);
    // Empty charts take the place of the last check's patterns, which belong to another design.
    for (QChartView* v : {eView_, hView_})
        Show(v, new QChart);
    // There is nothing to build until PatternsArrived sets the flag again.
    patternsStale_ = false;
    // The charts against frequency start anew, each built once: the one in
    // sight here, before the first points, the others as their tabs open.
    for (FrequencyTab* tab : {&swr_, &gain_}) {
        tab->chart = nullptr;  // the last check's is deleted as this one's is shown
        tab->stale = true;
    }
    smith_->SetSimulated({});
    smithStale_ = false;
    // A measured sweep is shown against this design's Rвх.
    ShowMeasuredOnSmith();
    BuildVisibleChart();
    ShowMessage(QStringLiteral("Расчёт идёт: nec2c на %1 ядрах").arg(kvnec::DefaultJobs()), false);
    ShowState(progress_->text());
    SetRunning(true);

    // Each event of the run is handed to the window's thread, tagged with
    // its check: a later check drops an earlier one's.
    const unsigned run = ++run_;
    // A queued call runs in the window's event loop, in the order posted, so the solver's side
    // does not touch a widget or sweep_ directly.
    const auto post = [this](auto f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); };
    kvnec::CheckEvents events;
    events.chunk = [this, run, post](int first, std::vector<kvnec::FrequencyResult> r) {
        // The results move into the closure, which owns them until the window's thread gets to the
        // call.
        post([this, run, first, r = std::move(r)] { ChunkArrived(run, first, r); });
    };
    events.sweepEnded = [this, run, post](
                            kvnec::SweepOutcome o) { post([this, run, o = std::move(o)] { SweepEnded(run, o); }); };
    events.patterns = [this, run, post](kvnec::PatternsOutcome p) {
        post([this, run, p = std::move(p)] { PatternsArrived(run, p); });
    };
    events.done = [this, run, post] { post([this, run] { WorkerDone(run); }); };
    // Started last, when sweep_ and the widgets are ready for the first event.
    runner_.Start(sweep_.GetDeck(), *d, settings_, std::move(events));
}

void CheckWindow::ShowMeasuredOnSmith()
{
    // The points depend on the reference resistance as well as on the file, so a new file and a
    // new design both lead here.
    if (!sweep_.Measured().empty())
        smith_->SetMeasured(SmithPoints(sweep_.Measured(), sweep_.MeasuredReference()));
}

void CheckWindow::CancelCheck()
{
    // This only asks for the stop. The run still reports its end, and WorkerDone is what frees the
    // fields and the check button; until then a second click on cancel has no use.
    runner_.Stop();
    cancelButton_->setEnabled(false);
}

void CheckWindow::SetRunning(bool running)
{
    checkButton_->setEnabled(!running);
    cancelButton_->setEnabled(running);
    // Read-only and not disabled: the values stay legible and can be copied, but cannot drift away
    // from the design being solved.
    for (QLineEdit* f : fields_)
        f->setReadOnly(running);
    // During a run the rows are still changing, and after a cancelled or failed sweep they are not
    // whole, so both conditions have to hold.
    for (QAction* a : exports_)
        a->setEnabled(!running && sweep_.Complete());
}

void CheckWindow::ChunkArrived(unsigned run, int first, const std::vector<kvnec::FrequencyResult>& results)
{
    // By now sweep_ belongs to a later check, and adding these rows would mix two designs.
    if (run != run_)
        return;
    // With chunks at 0, 100 and 200 ms, the first is shown at once, the second starts the timer
    // and the third finds it running, so both of these appear together at 350 ms.
    const int done = sweep_.Add(first, results);
    // The first points and the last show at once, the rest at the refresh's pace.
    if (progress_->value() == 0 || done >= sweep_.Frequencies())
        ShowArrived();
    else if (!refresh_->isActive())
        refresh_->start();
    // Sent for each chunk of the current run, whether or not the views have caught up with it.
    emit PointsArrived(done);
}

void CheckWindow::ShowArrived()
{
    // ChunkArrived also calls this directly; a timeout still pending would only draw the same
    // points again.
    refresh_->stop();
    progress_->setValue(sweep_.PointsDone());
    ShowState(progress_->text());
    RefreshCharts();
}

void CheckWindow::SweepEnded(unsigned run, const kvnec::SweepOutcome& outcome)
{
    if (run != run_)
        return;
    // Everything that has arrived is shown below, so the pending refresh is not needed.
    refresh_->stop();
    progress_->setValue(sweep_.PointsDone());
    // On a failure sweep_.End is not called. The points that did arrive stay on the charts, while
    // the verdict's place is taken by the reason.
    if (outcome.failure != kvnec::SweepFailure::None) {
        // A stop asked for by the user is told in the plain colour, other failures in red.
        ShowMessage(Q(kvnec::SweepFailureText(outcome.failure, outcome.error)),
            outcome.failure != kvnec::SweepFailure::Stopped);
        ShowState(outcome.failure == kvnec::SweepFailure::Stopped ? QStringLiteral("Проверка отменена")
                                                                  : QStringLiteral("Проверка не удалась"));
        verdict_->setPlainText(Q(kvnec::SweepFailureText(outcome.failure, outcome.error)));
        RefreshCharts();
        return;
    }
    // The outcome goes into sweep_ first, because the verdict text and the charts below are read
    // from there.
    sweep_.End(outcome);
    verdict_->setPlainText(Q(kvnec::VerdictText(sweep_.Figures(), sweep_.VerdictOf(), sweep_.GainAsked())));
    // The solver's seconds are divided among the jobs: 80 seconds on 8 jobs are shown as 10,0. The
    // max keeps the divisor from being zero.
    ShowMessage(QStringLiteral("Расчёт закончен за %1 с; идёт расчёт диаграмм направленности…")
                    .arg(CommaNumber(outcome.seconds / std::max(1, kvnec::DefaultJobs()), 1)),
        false);
    ShowState(QStringLiteral("Диаграммы направленности…"));
    RefreshCharts();
}

void CheckWindow::PatternsArrived(unsigned run, const kvnec::PatternsOutcome& patterns)
{
    if (run != run_)
        return;
    // The sweep and its verdict stand without the patterns, so only the message and title change.
    // The stale flag stays unset and the empty charts from StartCheck remain.
    if (patterns.stopped || !patterns.error.empty()) {
        ShowMessage(patterns.stopped ? Q(kvnec::SweepFailureText(kvnec::SweepFailure::Stopped, {}))
                                     : QStringLiteral("Диаграммы направленности не рассчитаны: ") + Q(patterns.error),
            true);
        ShowState(QStringLiteral("Проверено без диаграмм направленности"));
        return;
    }
    sweep_.SetPatterns(patterns.cuts);
    // Only the pattern charts depend on the cuts, so the others are not marked.
    patternsStale_ = true;
    BuildVisibleChart();
    ShowMessage(QStringLiteral("Расчёт закончен."), false);
    ShowState(QStringLiteral("Проверено"));
}

void CheckWindow::WorkerDone(unsigned run)
{
    // The end is announced from within the run, which may not have fully returned yet. Waiting
    // here lets it finish before a new check can be started.
    runner_.Wait();
    SetRunning(false);
    if (run == run_)
        emit CheckFinished();
}

kvnec::PlotInput CheckWindow::CurrentPlot() const
{
    kvnec::PlotInput in;
    // The window speaks Russian and writes its numbers with the comma.
    in.language = kvnec::PlotLanguage::Russian;
    in.separator = ',';
    in.title = chartTitle_;
    // Zero stands for no design checked yet; sweep_.Checked() is empty until a check has begun.
    in.referenceOhm = sweep_.Checked() ? sweep_.Checked()->rin : 0;
    in.gainAsked = sweep_.GainAsked();
    in.rows = sweep_.Rows();
    // Notches and mean gain describe the whole band, so a partial sweep leaves them at PlotInput's
    // defaults.
    if (sweep_.Complete()) {
        in.notches = sweep_.Figures().notches;
        in.gainMean = sweep_.Figures().gainMean;
    }
    in.measured = sweep_.Measured();
    in.patterns = sweep_.Patterns();
    return in;
}

void CheckWindow::RefreshCharts()
{
    // Only the chart in sight follows the points as they arrive; another
    // one catches up when its tab is opened. Before a check there is no
    // chart to show (a measured sweep alone is on the Smith chart).
    swr_.stale = gain_.stale = smithStale_ = sweep_.Checked().has_value();
    BuildVisibleChart();
}

void CheckWindow::BuildVisibleChart()
{
    // Runs on each change of tab as well as after new data; a tab out of sight keeps its flag and
    // costs nothing until it is opened.
    for (FrequencyTab* tab : {&swr_, &gain_}) {
        if (tab->stale && tabs_->currentWidget() == tab->view)
            UpdateChart(*tab);
    }
    if (smithStale_ && tabs_->currentWidget() == smith_)
        Smith();
    if (patternsStale_ && tabs_->currentWidget() == patterns_) {
        // One snapshot serves both planes, so the two charts show the same data.
        const kvnec::PlotInput in = CurrentPlot();
        Show(eView_, kvnec::PatternChart(in, kvnec::PatternPlane::E));
        Show(hView_, kvnec::PatternChart(in, kvnec::PatternPlane::H));
        patternsStale_ = false;
    }
}

SmithChart* CheckWindow::Smith()
{
    // Brings the chart up to date before handing it out, so a caller gets the current points
    // whichever tab is open.
    if (smithStale_) {
        smith_->SetSimulated(SmithPoints(sweep_.Rows(), sweep_.Checked() ? sweep_.Checked()->rin : 0));
        smithStale_ = false;
    }
    return smith_;
}

void CheckWindow::UpdateChart(FrequencyTab& tab)
{
    // The check's chart is built once, with its first points, and then
    // follows the sweep in place.
    if (tab.chart) {
        tab.chart->Update(CurrentPlot());
    } else {
        // Once Show has set it the view owns the chart, and tab.chart merely points to it. That is
        // why StartCheck may null the pointer without deleting anything.
        tab.chart = new kvnec::FrequencyChart(tab.kind, CurrentPlot());
        Show(tab.view, tab.chart);
    }
    tab.stale = false;
}

QChart* CheckWindow::SwrChart()
{
    // A caller may ask while another tab is open, when the chart has not followed the sweep.
    if (swr_.stale)
        UpdateChart(swr_);
    return swr_.view->chart();
}

QChart* CheckWindow::GainChart()
{
    if (gain_.stale)
        UpdateChart(gain_);
    return gain_.view->chart();
}

QString CheckWindow::Message() const
{
    return message_->text();
}

QString CheckWindow::DomainShown() const
{
    // isHidden asks about the label alone. isVisible would also be false while the window or a
    // parent is not on the screen, and the warning would seem absent.
    return domain_->isHidden() ? QString() : domain_->text();
}

QString CheckWindow::Verdict() const
{
    return verdict_->toPlainText();
}

void CheckWindow::ShowMessage(const QString& text, bool failure)
{
    message_->setText(text);
    // A plain message also takes away the red that an earlier failure left.
    message_->setStyleSheet(failure ? QStringLiteral("QLabel { color: #a01010; }") : QString());
}

// The title tells what the window is busy with, or how its last work ended,
// so that a long check left behind other windows can be followed from the
// task bar; the state comes first, where a shortened title still shows it.
void CheckWindow::ShowState(const QString& state)
{
    setWindowTitle(state.isEmpty() ? kCheckWindowTitle : state + QStringLiteral(" — ") + kCheckWindowTitle);
}

void CheckWindow::ShowPointed(double mhz, bool measured)
{
    const std::vector<kvnec::SweepRow>& rows = measured ? sweep_.Measured() : sweep_.Rows();
    // min_element on an empty range returns its end, which must not be dereferenced.
    if (rows.empty())
        return;
    // The nearest row is told, with no value computed between rows: at 14.14 MHz, between rows at
    // 14.1 and 14.2, it is the one at 14.1. Of two equally near, the first is kept.
    const auto nearest = std::min_element(rows.begin(), rows.end(),
        [mhz](const auto& a, const auto& b) { return std::fabs(a.mhz - mhz) < std::fabs(b.mhz - mhz); });
    const kvnec::SweepRow& r = *nearest;
    // The SWR grows without limit towards total reflection; the cap at 999.99 keeps the line
    // short.
    QString text =
        QStringLiteral("%1%2 МГц: КСВ %3, R %4 Ом, X %5 Ом")
            .arg(measured ? QStringLiteral("измерение, ") : QString(), CommaNumber(r.mhz, 3),
                CommaNumber(std::min(r.swr, 999.99), 2), CommaNumber(r.zin.real(), 1), CommaNumber(r.zin.imag(), 1));
    // A one-port measurement holds the reflection only, so it has no gain or F/B to tell.
    if (!measured) {
        text += QStringLiteral(", усиление %1 дБи, F/B %2 дБ").arg(CommaNumber(r.gainDbi, 2), CommaNumber(r.fbDb, 1));
    }
    statusBar()->showMessage(text);
}

bool CheckWindow::ExportText(
    const QString& caption, const QString& suggested, const QString& filter, const std::function<std::string()>& text)
{
    const auto name = dialogs_.SaveFileName(this, caption, suggested, filter);
    if (!name)
        return false;
    try {
        // The text is made before WriteTextFile is entered, so a failure in making it writes
        // nothing, and it ends in the same error box as a failed write.
        kvnec::WriteTextFile(name->toStdString(), text());
        statusBar()->showMessage(QStringLiteral("Записан файл %1").arg(*name));
        return true;
    } catch (const std::exception& e) {
        dialogs_.ErrorBox(this, QStringLiteral("Файл %1 не записан: %2").arg(*name, Q(e.what())));
        return false;
    }
}

void CheckWindow::ExportChart(const QString& caption, const QString& suggested, const std::function<QChart*()>& chart)
{
    const auto name = dialogs_.SaveFileName(this, caption, suggested, QStringLiteral("SVG (*.svg);;PNG (*.png)"));
    if (!name)
        return;
    // The name's ending decides, not the filter picked in the dialog: a name without .png, even
    // one with no ending, is written as SVG.
    const kvnec::PlotFormat format =
        name->endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? kvnec::PlotFormat::Png : kvnec::PlotFormat::Svg;
    try {
        kvnec::SaveChart(chart(), name->toStdString(), format);
        statusBar()->showMessage(QStringLiteral("Записан файл %1").arg(*name));
    } catch (const std::exception& e) {
        dialogs_.ErrorBox(this, QStringLiteral("Файл %1 не записан: %2").arg(*name, Q(e.what())));
    }
}

void CheckWindow::SaveBuildSheet()
{
    // One sheet at a time: assigning to sheetWorker_ while it is still joinable would terminate
    // the program.
    if (SavingBuildSheet())
        return;
    std::optional<double> asked;
    // The design last checked goes first, so the sheet fits the verdict on show even if the fields
    // have been edited since. The fields or the opened model are used only when no check has
    // begun.
    const std::optional<kvnec::Design> d = sweep_.Checked() ? sweep_.Checked() : PrepareDesign(asked);
    if (!d)
        return;
    const auto name = dialogs_.SaveFileName(this, QStringLiteral("Сохранить лист сборки"),
        QStringLiteral("build_sheet.pdf"), QStringLiteral("PDF (*.pdf);;SVG (*.svg)"));
    if (!name)
        return;
    kvnec::BuildSheet sheet;
    try {
        // Made before the thread starts, so a design that yields no sheet is reported at once,
        // without waiting for the solver.
        sheet = kvnec::MakeBuildSheet(*d);
    } catch (const std::exception& e) {
        dialogs_.ErrorBox(this, QStringLiteral("Лист сборки не составлен: %1").arg(Q(e.what())));
        emit BuildSheetFinished(false);
        return;
    }
    // The arms' tolerance takes two sweeps of the solver: beside the window,
    // which stays live; closing it stops them.
    ShowMessage(QStringLiteral("Считается допуск плеч: два прогона nec2c…"), false);
    ShowState(QStringLiteral("Лист сборки…"));
    sheetAction_->setEnabled(false);
    // Shared with the worker, whose copy keeps the token alive for as long as the solver holds the
    // plain pointer to it.
    sheetStop_ = std::make_shared<kvnec::StopToken>();
    // The worker has copies of all it computes with and reads no member of the window; it uses
    // this only to post the result.
    sheetWorker_ = std::thread([this, design = *d, sheet, path = *name, settings = settings_, stop = sheetStop_] {
        kvnec::BuildSheet done = sheet;
        QString armsError;
        try {
            kvnec::RunOptions options;
            options.jobs = kvnec::DefaultJobs();
            options.stop = stop.get();
            done.arms = kvnec::ArmToleranceFromSolver(design, settings, options);
        } catch (const std::exception& e) {
            // A failed tolerance does not fail the sheet: the reason travels with it to
            // WriteSheet.
            armsError = Q(e.what());
        }
        // After a stop nothing is posted, since the destructor that asked for it is waiting to
        // join this thread.
        if (stop->Stopped())
            return;
        // Queued, so the file, the messages and the error box are handled on the window's thread.
        QMetaObject::invokeMethod(
            this, [this, design, done, path, armsError] { WriteSheet(design, done, path, armsError); },
            Qt::QueuedConnection);
    });
}

void CheckWindow::WriteSheet(
    const kvnec::Design& design, kvnec::BuildSheet sheet, const QString& path, const QString& armsError)
{
    // Posting this call was the thread's last step, so the join hardly waits, and it frees
    // sheetWorker_ for the next sheet.
    if (sheetWorker_.joinable())
        sheetWorker_.join();
    sheetAction_->setEnabled(true);
    // As with the charts, the ending decides, but here everything other than .svg becomes PDF.
    const kvnec::SheetFormat format =
        path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ? kvnec::SheetFormat::Svg : kvnec::SheetFormat::Pdf;
    try {
        kvnec::WriteBuildSheet(design, sheet, path.toStdString(), format);
    } catch (const std::exception& e) {
        // Clears the note that the tolerance is being computed. Message and title are set before
        // the error box, which blocks until it is closed.
        ShowMessage(QString(), false);
        ShowState(QStringLiteral("Лист сборки не записан"));
        dialogs_.ErrorBox(this, QStringLiteral("Файл %1 не записан: %2").arg(path, Q(e.what())));
        emit BuildSheetFinished(false);
        return;
    }
    // Without the solver the sheet still holds the plan, the cut list and the
    // spacing's tolerance; the reason the arms' is missing is told.
    ShowMessage(armsError.isEmpty()
            ? QStringLiteral("Записан лист сборки %1").arg(path)
            : QStringLiteral("Записан лист сборки %1 без допуска плеч: %2").arg(path, armsError),
        !armsError.isEmpty());
    ShowState(armsError.isEmpty() ? QStringLiteral("Лист сборки записан")
                                  : QStringLiteral("Лист сборки записан без допуска плеч"));
    // True means that the file was written, even when it lacks the arms' tolerance.
    emit BuildSheetFinished(true);
}
