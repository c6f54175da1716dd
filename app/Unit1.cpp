/*
 * Builds the main window and carries data between its widgets and one shared design state. Each
 * button command first pulls the edits' texts into the state, then lets the calculation or the
 * report work on it; a calculation ends by pushing the state back into the widgets. The table
 * model works straight on the state's grid, so cell edits need no pull. Calculating, building the
 * report and starting the check run inside RunShowingFailure, which turns an exception into an
 * error box and a false result. Construction order matters: the widgets must exist before
 * ShowState fills them.
 */
#include "app/Unit1.h"

#include <array>
#include <limits>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QToolTip>

#include "app/Unit2.h"
#include "app/busy_cursor.h"
#include "app/element_model.h"
#include "app/failure_box.h"
#include "app/file_names.h"
#include "app/fonts.h"
#include "app/placement.h"
#include "app/save_flow.h"
#include "app/table_copy.h"
#include "command/command.h"
#include "output/files.h"
#include "output/report.h"
#include "output/saved_form.h"

namespace {

const QString kReportFilter = QStringLiteral("Текстовый файл*.txt (*.txt)");
// The main window's one size, fixed when it is built and again when its
// form is created.
const QSize kWindowSize(489, 393);

// The labels: each names the field beside it and explains it in its hint.
// The input labels' captions are the ones the empty-field message quotes.
struct LabelText {
    const char* name;
    QString caption;
    QString hint;
    int top;
};

// The view's length is passed along because a string_view need not end in a zero byte. The index
// is not checked here; Labels uses 0 to 5.
QString InputCaption(std::size_t i)
{
    const std::string_view caption = kv::kInputCaptions[i].caption;
    return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

// Tops run in steps of 24, each 8 pixels below the top of the edit it belongs to: Label0 at 16
// goes with Edit0 at 8, Label25 at 256 with Edit25 at 248. Moving a row means changing both
// places.
std::vector<LabelText> Labels()
{
    return {
        {"Label0", InputCaption(0), QStringLiteral("Радиус вибраторов"), 16},
        {"Label1", InputCaption(1), QStringLiteral("Входное сопротивление"), 40},
        {"Label2", InputCaption(2), QStringLiteral("Коэффициент усиления антенны"), 64},
        {"Label3", InputCaption(3), QStringLiteral("Наименьшая длина волны рабочей полосы частот"), 88},
        {"Label4", InputCaption(4), QStringLiteral("Наибольшая длина волны рабочей полосы частот"), 112},
        {"Label5", InputCaption(5), QStringLiteral("Диаметр трубок двухпроводной линии"), 136},
        {"Label21", QStringLiteral("tau"), QStringLiteral("Коэффициент подобия"), 160},
        {"Label22", QStringLiteral("N"), QStringLiteral("Число вибраторов"), 184},
        {"Label23", QStringLiteral("L, м"), QStringLiteral("Длина ЛПА"), 208},
        {"Label24", QStringLiteral("W, Ом"), QStringLiteral("Волновое вопротивление"), 232},
        {"Label25", QStringLiteral("D, мм"),
            QStringLiteral("Расстояние между центрами проводников двухпроводной линии"), 256},
    };
}

// The hint of an element-table column; empty for no column.
QString ColumnHint(int column)
{
    switch (column) {
    case 0:
        return QStringLiteral("Номер вибратора");
    case 1:
        return QStringLiteral("Длина плеча");
    case 2:
        return QStringLiteral("Расстояние между центрами N-ного и наибольшего вибратора");
    default:
        return {};
    }
}

// A result field's background: the entry colour once a calculation has
// readied it, the window's own colour before.
void SetFieldColour(QLineEdit* edit, bool entryColour)
{
    // The colours come from the application's palette, not the edit's own, whose Base entry an
    // earlier call has already overwritten.
    const QPalette app = QApplication::palette();
    const QColor colour =
        entryColour ? app.color(QPalette::Active, QPalette::Base) : app.color(QPalette::Active, QPalette::Window);
    QPalette p = edit->palette();
    // All three groups are set because a result field may be disabled or lie in an inactive
    // window, and each of those states paints from its own group.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, colour);
    edit->setPalette(p);
}

// Equal text is left alone because setText moves the cursor to the end and drops the selection and
// the undo history, even when nothing changes.
void ShowField(QLineEdit* edit, const std::string& text)
{
    const QString q = QString::fromStdString(text);
    if (edit->text() != q)
        edit->setText(q);
}

void ShowResultField(QLineEdit* edit, const kv::ResultField& field)
{
    ShowField(edit, field.text);
    edit->setEnabled(field.enabled);
    SetFieldColour(edit, field.entryColour);
}

}  // namespace

char SystemDecimalSeparator()
{
    const QString symbol = QLocale::system().decimalPoint();
    if (symbol.isEmpty())
        return '.';
    const char16_t c = symbol.at(0).unicode();
    // Only 0x21 to 0x7E passes, so the cast to char keeps the value: a comma (0x2C) is returned as
    // it is, while the Arabic separator U+066B falls back to a point.
    if (c <= 0x20 || c >= 0x7F)
        return '.';
    return static_cast<char>(c);
}

// The dialogs object must not be null: FormCreate dereferences it before the constructor ends. The
// window takes ownership of it.
TForm1::TForm1(std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent,
          Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
              Qt::WindowCloseButtonHint),
      dialogs_(std::move(dialogs)),
      decimalSeparator_(SystemDecimalSeparator()),
      programDir_(kv::ProgramFolder()),
      checkLauncher_(std::make_unique<ProcessCheckLauncher>())
{
    BuildLayout();
    FormCreate();
    ShowState();
}

TForm1::~TForm1() = default;

void TForm1::BuildLayout()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kAppTitle);
    setFont(WindowFont());
    setFixedSize(kWindowSize);
    MoveOntoScreen(this, {398, 114});

    const QFont controlFont = ControlFont();

    // Labels size themselves to their caption; each shows its own hint.
    for (const LabelText& text : Labels()) {
        auto* label = new QLabel(text.caption, this);
        label->setObjectName(QString::fromLatin1(text.name));
        label->setFont(controlFont);
        label->setToolTip(text.hint);
        label->move(8, text.top);
        label->adjustSize();
    }

    // The edits, like the labels and buttons, are children of the window, which deletes them; the
    // member pointers do not own them.
    auto makeEdit = [&](const char* name, int top) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setFont(controlFont);
        edit->setGeometry(128, top, 113, 24);
        edit->setMaxLength(std::numeric_limits<int>::max());  // a field holds whatever is pasted into it
        return edit;
    };
    Edit0 = makeEdit("Edit0", 8);
    Edit1 = makeEdit("Edit1", 32);
    Edit2 = makeEdit("Edit2", 56);
    Edit3 = makeEdit("Edit3", 80);
    Edit4 = makeEdit("Edit4", 104);
    Edit5 = makeEdit("Edit5", 128);
    Edit21 = makeEdit("Edit21", 152);
    Edit22 = makeEdit("Edit22", 176);
    Edit23 = makeEdit("Edit23", 200);
    Edit24 = makeEdit("Edit24", 224);
    Edit25 = makeEdit("Edit25", 248);

    auto makeButton = [&](const char* name, const QString& caption, int top) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(controlFont);
        button->setGeometry(8, top, 233, 25);
        button->setAutoDefault(true);  // Enter on the focused button presses it
        // Buttons start disabled and stay so until ShowState applies canCalculate and canSave.
        button->setEnabled(false);
        return button;
    };
    Button1 = makeButton("Button1", QStringLiteral("Рассчитать параметры антенны"), 296);
    Button2 = makeButton("Button2", QStringLiteral("Сохранить"), 328);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

    StringGrid4 = new QTableView(this);
    StringGrid4->setObjectName(QStringLiteral("StringGrid4"));
    // The 64 here must match the column width set below, since the font is chosen so that the
    // widest expected cell texts fit that width.
    StringGrid4->setFont(ElementTableFont(*StringGrid4, 64));
    StringGrid4->setGeometry(264, 8, 215, 345);
    // The model keeps a reference to the grid inside state_, so the grid must stay in place. After
    // its contents are replaced, ShowState has to run so that the view learns of it.
    elementModel_ = new ElementTableModel(state_.elements, this);
    StringGrid4->setModel(elementModel_);
    StringGrid4->horizontalHeader()->hide();
    StringGrid4->verticalHeader()->hide();
    // The minimum is lowered so that a larger one from the style does not stand in the way of the
    // 64-pixel columns and 20-pixel rows.
    StringGrid4->horizontalHeader()->setMinimumSectionSize(1);
    StringGrid4->horizontalHeader()->setDefaultSectionSize(64);
    StringGrid4->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid4->verticalHeader()->setMinimumSectionSize(1);
    StringGrid4->verticalHeader()->setDefaultSectionSize(20);
    StringGrid4->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid4->setShowGrid(true);
    StringGrid4->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid4->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid4->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    StringGrid4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid4->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab leaves the table for the next widget instead of walking through the cells, which keeps
    // the window's tab order usable.
    StringGrid4->setTabKeyNavigation(false);
    StringGrid4->setWordWrap(false);
    // Without tracking, moves would arrive only while a mouse button is held. The filter sits on
    // the viewport because that is the widget that receives the table's mouse and tooltip events.
    StringGrid4->viewport()->setMouseTracking(true);
    StringGrid4->viewport()->installEventFilter(this);
    EnableCopyingCells(StringGrid4);

    // The table's menu (right button or the Menu key) hands a completed
    // calculation to the check program.
    elementMenu_ = new QMenu(this);
    elementMenu_->setObjectName(QStringLiteral("ElementMenu"));
    checkAction_ = elementMenu_->addAction(QStringLiteral("Проверить и начертить…"));
    checkAction_->setObjectName(QStringLiteral("CheckAction"));
    checkAction_->setEnabled(false);
    connect(checkAction_, &QAction::triggered, this, &TForm1::StartCheck);
    // With this policy the view emits a signal instead of handling the menu itself.
    StringGrid4->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid4, &QWidget::customContextMenuRequested, this, &TForm1::ShowElementMenu);

    // Tab order: gain, both wavelengths, calculate, tube diameter, save, the
    // element table, the result fields, radius, input resistance.
    const QWidget* order[] = {Edit2, Edit3, Edit4, Button1, Edit5, Button2, StringGrid4, Edit21, Edit22, Edit23, Edit24,
        Edit25, Edit0, Edit1};
    // Each call links one neighbouring pair, so the chain must be built from front to back: 14
    // widgets give 13 calls. The cast is needed because setTabOrder takes non-const pointers.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    Edit2->setFocus();
}

// Prepares the state before it is first shown. If reading throws, the assignment never happens:
// the design table stays cleared, canCalculate becomes false and the calculate button remains
// disabled. The error box gets no parent because this runs while the window is still being
// constructed.
void TForm1::FormCreate()
{
    setFixedSize(kWindowSize);
    kv::WriteTableHeadings(state_);
    state_.designTable.clear();
    // Only whether the table loads matters here: every calculation loads it
    // afresh from the program's folder.
    state_.canCalculate =
        RunShowingFailure(nullptr, *dialogs_, [&] { state_.designTable = kv::ReadDesignTableFile("datebase.txt"); });
}

// Pairs each edit with a pointer to the state member it shows, so PullFields and ShowState walk
// the same list and cannot disagree. The pairs copy the current pointers, so call this only after
// BuildLayout.
std::array<TForm1::InputWidget, 6> TForm1::InputWidgets() const
{
    return {{{Edit0, &kv::DesignInputs::radius}, {Edit1, &kv::DesignInputs::inputResistance},
        {Edit2, &kv::DesignInputs::gain}, {Edit3, &kv::DesignInputs::lambdaMin}, {Edit4, &kv::DesignInputs::lambdaMax},
        {Edit5, &kv::DesignInputs::tubeDiameter}}};
}

std::array<TForm1::ResultWidget, 5> TForm1::ResultWidgets() const
{
    return {{{Edit21, &kv::DesignResults::tau}, {Edit22, &kv::DesignResults::dipoleCount},
        {Edit23, &kv::DesignResults::length}, {Edit24, &kv::DesignResults::lineImpedance},
        {Edit25, &kv::DesignResults::tubeSpacing}}};
}

// Result fields are read back too, since an enabled one can be typed into. Only their text is
// taken; the enabled flag and the colour belong to the state and keep their values.
void TForm1::PullFields()
{
    for (const InputWidget& w : InputWidgets())
        state_.inputs.*w.field = w.edit->text().toStdString();
    for (const ResultWidget& w : ResultWidgets())
        (state_.results.*w.field).text = w.edit->text().toStdString();
}

void TForm1::ShowState()
{
    for (const InputWidget& w : InputWidgets())
        ShowField(w.edit, state_.inputs.*w.field);
    for (const ResultWidget& w : ResultWidgets())
        ShowResultField(w.edit, state_.results.*w.field);
    Button1->setEnabled(state_.canCalculate);
    Button2->setEnabled(state_.canSave);
    // The reset comes last and makes the view read the grid again; it also drops the table's
    // selection.
    elementModel_->Refresh();
}

void TForm1::Button1Click()
{
    PullFields();
    // Copied before Calculate gets the state, so the check program receives the texts as typed
    // even if the calculation alters the inputs.
    const kv::DesignInputs typed = state_.inputs;
    // Cleared before the work starts, so a calculation that fails or ends in a message leaves no
    // older inputs to check. The menu item's enabled state follows checkedInputs_.
    checkedInputs_.reset();
    checkAction_->setEnabled(false);
    kv::CalcOutcome outcome;
    // The wait cursor lives inside the lambda and is restored when it ends, also by an exception,
    // so no box opens under it. If Calculate throws, ShowState is skipped and the widgets keep
    // what they showed.
    const bool shown = RunShowingFailure(this, *dialogs_, [&] {
        BusyCursor busy;
        kv::CalcEnvironment env;
        env.programDir = programDir_;
        env.decimalSeparator = decimalSeparator_;
        outcome = kv::Calculate(state_, env);
        ShowState();
    });
    // The failure has already been shown, and outcome holds no result to act on.
    if (!shown)
        return;
    const QString text = QString::fromStdString(outcome.text);
    // Only a completed calculation arms the check, and it opens no box; the other two kinds just
    // show their text.
    switch (outcome.kind) {
    case kv::CalcOutcome::Kind::Completed:
        checkedInputs_ = typed;
        checkAction_->setEnabled(true);
        break;
    case kv::CalcOutcome::Kind::MessageBox:
        dialogs_->MessageBox(this, text);
        break;
    case kv::CalcOutcome::Kind::ErrorBox:
        dialogs_->ErrorBox(this, text);
        break;
    }
}

// The report is built from freshly pulled fields, so text changed after the calculation goes into
// the file. A failure while building ends the command before a save dialog opens.
void TForm1::Button2Click()
{
    PullFields();
    std::vector<std::string> report;
    if (!RunShowingFailure(this, *dialogs_, [&] { report = kv::BuildReport(state_); }))
        return;
    // The lambda holds report by reference, so report has to outlive the save call below.
    const SavedFile file{QStringLiteral("antenna.txt"), kReportFilter, ".txt", kv::SavedLinesSize(report),
        [&] { return kv::ReportSavedForm(report); }};
    // Only Failed stops here; every other outcome goes on to the prompt for the model file.
    if (SaveThroughDialog(this, *dialogs_, file) == SaveOutcome::Failed)
        return;
    // The prompt window is not owned and is null until SetPromptWindow is called; without it the
    // command ends after the report.
    if (form2_)
        dialogs_->ExecModal(form2_);
}

void TForm1::ShowElementMenu(const QPoint& pos)
{
    // The view reports the position in viewport coordinates, so the viewport, not the table, must
    // map it to the screen.
    elementMenu_->popup(StringGrid4->viewport()->mapToGlobal(pos));
}

// A public slot can be called without the menu, hence the test. Text typed since the calculation
// is not used.
void TForm1::StartCheck()
{
    if (!checkedInputs_)
        return;
    RunShowingFailure(this, *dialogs_, [&] { checkLauncher_->Start(CheckArguments(*checkedInputs_)); });
}

// Takes viewport coordinates, as rowAt and columnAt expect. In an unscrolled table with 64-pixel
// columns, x = 70 lies in column 1, so the hint becomes "Длина плеча".
void TForm1::StringGrid4MouseMove(int x, int y)
{
    // A point in no cell leaves the hint as it was.
    if (StringGrid4->rowAt(y) < 0)
        return;
    const QString hint = ColumnHint(StringGrid4->columnAt(x));
    if (!hint.isEmpty())
        hint_ = hint;
}

// Mouse moves are only observed and still reach the table, so selecting cells works. Tooltip
// events over the viewport end here with true, which keeps the view from answering them itself.
bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StringGrid4->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const auto* me = static_cast<QMouseEvent*>(event);
            StringGrid4MouseMove(me->position().toPoint().x(), me->position().toPoint().y());
        } else if (event->type() == QEvent::ToolTip) {
            // The table has no hint of its own: it shows the window's hint, and
            // the whole table is one hint area.
            const auto* he = static_cast<QHelpEvent*>(event);
            if (hint_.isEmpty()) {
                QToolTip::hideText();
            } else if (!QToolTip::isVisible()) {
                // A visible tip is not replaced when the pointer changes column; the new hint
                // appears the next time a tip opens. The whole viewport as the rectangle keeps the
                // tip up while the pointer stays inside it.
                QToolTip::showText(he->globalPos(), hint_, StringGrid4->viewport(), StringGrid4->viewport()->rect());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::changeEvent(QEvent* event)
{
    // The separator is otherwise read only at construction; reading it again lets the next
    // calculation follow a changed system locale.
    if (event->type() == QEvent::LocaleChange)
        decimalSeparator_ = SystemDecimalSeparator();
    QWidget::changeEvent(event);
}
