#include "app/Unit1.h"

#include <limits>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QToolTip>

#include "app/Unit2.h"
#include "app/element_model.h"
#include "app/file_names.h"
#include "app/fonts.h"
#include "app/placement.h"
#include "app/save_folder.h"
#include "app/table_copy.h"
#include "calc/command.h"
#include "calc/design_table.h"
#include "calc/errors.h"
#include "output/report.h"
#include "output/save.h"

namespace {

const QString kReportFilter = QStringLiteral("Текстовый файл*.txt (*.txt)");

// The wait cursor for as long as a command works.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// A result field's background: the window colour once a calculation has
// readied it, the menu-bar colour before.
void SetFieldColour(QLineEdit* edit, bool windowColour)
{
    const QPalette app = QApplication::palette();
    const QColor colour = windowColour ? app.color(QPalette::Active, QPalette::Base)
                                       : app.color(QPalette::Active, QPalette::Window);
    QPalette p = edit->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, colour);
    edit->setPalette(p);
}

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
    SetFieldColour(edit, field.windowColour);
}

}  // namespace

char SystemDecimalSeparator()
{
    const QString symbol = QLocale::system().decimalPoint();
    if (symbol.isEmpty())
        return '.';
    const char16_t c = symbol.at(0).unicode();
    if (c <= 0x20 || c >= 0x7F)
        return '.';
    return static_cast<char>(c);
}

TForm1::TForm1(std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      dialogs_(std::move(dialogs)),
      decimalSeparator_(SystemDecimalSeparator()),
      programDir_(QCoreApplication::applicationDirPath())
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
    setFixedSize(489, 393);
    MoveOntoScreen(this, {398, 114});

    const QFont controlFont = ControlFont();

    // Labels size themselves to their caption; each shows its own hint.
    for (const kv::LabelInfo& info : kv::kLabels) {
        auto* label = new QLabel(QString::fromUtf8(info.caption.data(), static_cast<qsizetype>(info.caption.size())), this);
        label->setObjectName(QString::fromUtf8(info.name.data(), static_cast<qsizetype>(info.name.size())));
        label->setFont(controlFont);
        label->setToolTip(QString::fromUtf8(info.hint.data(), static_cast<qsizetype>(info.hint.size())));
        const int number = label->objectName().mid(5).toInt();
        const int top = number < 21 ? 16 + 24 * number : 160 + 24 * (number - 21);
        label->move(8, top);
        label->adjustSize();
    }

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
        button->setEnabled(false);
        return button;
    };
    Button1 = makeButton("Button1", QStringLiteral("Рассчитать параметры антенны"), 296);
    Button2 = makeButton("Button2", QStringLiteral("Сохранить"), 328);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

    StringGrid4 = new QTableView(this);
    StringGrid4->setObjectName(QStringLiteral("StringGrid4"));
    StringGrid4->setFont(ElementTableFont(*StringGrid4, 64));
    StringGrid4->setGeometry(264, 8, 215, 345);
    elementModel_ = new ElementTableModel(state_.StringGrid4, this);
    StringGrid4->setModel(elementModel_);
    StringGrid4->horizontalHeader()->hide();
    StringGrid4->verticalHeader()->hide();
    StringGrid4->horizontalHeader()->setMinimumSectionSize(1);
    StringGrid4->horizontalHeader()->setDefaultSectionSize(64);
    StringGrid4->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid4->verticalHeader()->setMinimumSectionSize(1);
    StringGrid4->verticalHeader()->setDefaultSectionSize(20);
    StringGrid4->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid4->setShowGrid(true);
    StringGrid4->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid4->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid4->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    StringGrid4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid4->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid4->setTabKeyNavigation(false);
    StringGrid4->setWordWrap(false);
    StringGrid4->viewport()->setMouseTracking(true);
    StringGrid4->viewport()->installEventFilter(this);
    EnableCopyingCells(StringGrid4);

    // Tab order: gain, both wavelengths, calculate, tube diameter, save, the
    // element table, the result fields, radius, input resistance.
    const QWidget* order[] = {Edit2, Edit3, Edit4, Button1, Edit5, Button2, StringGrid4,
                              Edit21, Edit22, Edit23, Edit24, Edit25, Edit0, Edit1};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    Edit2->setFocus();
}

void TForm1::FormCreate()
{
    setFixedSize(489, 393);
    kv::WriteTableHeadings(state_);
    state_.designTable.clear();
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("datebase.txt"));
    try {
        state_.designTable = kv::ReadDesignTableFile(ToFsName(path));
    } catch (const kv::Error& e) {
        dialogs_->ErrorBox(nullptr, QString::fromStdString(kv::ErrorBoxText(e.what())));
        return;
    }
    state_.button1Enabled = true;
}

void TForm1::PullFields()
{
    state_.Edit0 = Edit0->text().toStdString();
    state_.Edit1 = Edit1->text().toStdString();
    state_.Edit2 = Edit2->text().toStdString();
    state_.Edit3 = Edit3->text().toStdString();
    state_.Edit4 = Edit4->text().toStdString();
    state_.Edit5 = Edit5->text().toStdString();
    state_.Edit21.text = Edit21->text().toStdString();
    state_.Edit22.text = Edit22->text().toStdString();
    state_.Edit23.text = Edit23->text().toStdString();
    state_.Edit24.text = Edit24->text().toStdString();
    state_.Edit25.text = Edit25->text().toStdString();
}

void TForm1::ShowState()
{
    ShowField(Edit0, state_.Edit0);
    ShowField(Edit1, state_.Edit1);
    ShowField(Edit2, state_.Edit2);
    ShowField(Edit3, state_.Edit3);
    ShowField(Edit4, state_.Edit4);
    ShowField(Edit5, state_.Edit5);
    ShowResultField(Edit21, state_.Edit21);
    ShowResultField(Edit22, state_.Edit22);
    ShowResultField(Edit23, state_.Edit23);
    ShowResultField(Edit24, state_.Edit24);
    ShowResultField(Edit25, state_.Edit25);
    Button1->setEnabled(state_.button1Enabled);
    Button2->setEnabled(state_.button2Enabled);
    elementModel_->Refresh();
}

void TForm1::Button1Click()
{
    PullFields();
    kv::CalcOutcome outcome;
    {
        BusyCursor busy;
        try {
            kv::CalcEnvironment env;
            env.programDir = ToFsName(programDir_);
            env.decimalSeparator = decimalSeparator_;
            outcome = kv::Calculate(state_, env);
        } catch (const std::bad_alloc&) {
            outcome = {kv::CalcOutcome::Kind::ErrorBox, kv::ErrorBoxText(kv::OutOfMemoryError().what())};
        }
        ShowState();
    }
    const QString text = QString::fromStdString(outcome.text);
    switch (outcome.kind) {
    case kv::CalcOutcome::Kind::Completed:
        break;
    case kv::CalcOutcome::Kind::MessageBox:
        dialogs_->MessageBox(this, text);
        break;
    case kv::CalcOutcome::Kind::ErrorBox:
        dialogs_->ErrorBox(this, text);
        break;
    }
}

void TForm1::Button2Click()
{
    PullFields();
    const std::vector<std::string> report = kv::BuildReport(state_);
    const std::optional<QString> path = dialogs_->SaveFileName(this, SaveDialogStartPath(QStringLiteral("antenna.txt")), kReportFilter);
    if (path) {
        // Like the platform's own dialog, a confirmed dialog leaves the current
        // directory at the chosen file's folder: replacement names land there.
        QDir::setCurrent(QFileInfo(*path).absolutePath());
        std::string written;
        try {
            BusyCursor busy;
            written = kv::SaveNeverOverwrite(ToFsName(*path), ".txt", kv::ReportSavedForm(report));
        } catch (const kv::Error& e) {
            dialogs_->ErrorBox(this, QString::fromStdString(kv::ErrorBoxText(e.what())));
            return;
        }
        RememberSavedFile(FromFsName(written));
        dialogs_->MessageBox(this, QStringLiteral("Файл сохранён в ") + FromFsName(written));
    }
    if (form2_)
        dialogs_->ExecModal(form2_);
}

void TForm1::StringGrid4MouseMove(int x, int y)
{
    int column = StringGrid4->columnAt(x);
    const int row = StringGrid4->rowAt(y);
    if (column < 0 || row < 0)
        column = -1;  // a point in no cell
    kv::StringGrid4MouseMove(state_, column);
}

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
            if (state_.hint.empty()) {
                QToolTip::hideText();
            } else if (!QToolTip::isVisible()) {
                QToolTip::showText(he->globalPos(), QString::fromStdString(state_.hint), StringGrid4->viewport(),
                                   StringGrid4->viewport()->rect());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        decimalSeparator_ = SystemDecimalSeparator();
    QWidget::changeEvent(event);
}
