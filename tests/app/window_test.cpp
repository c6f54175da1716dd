// The windows, driven offscreen with every dialog and box answered by a
// script: start-up, tab order, hints, the calculate and save commands and the
// prompt window.
#include <functional>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "calc/cp1251.h"
#include "tests/event_wait.h"

namespace {

// Each test drives a real TForm1 with Qt events or direct command calls, then compares widgets,
// recorded boxes and files on disk with expected values. The form owns its ScriptedDialogs while
// the fixture keeps a plain pointer to it, so answers are queued before a command runs and the
// record is read after it. init() writes a regular table into a shared temporary folder and makes
// that folder current before each test, because the form reads the table as it starts and a save
// can change the current folder. Memory limits and unusual files are made with system calls, so
// those failures come from the operating system.
struct Box {
    // True when the text came through ErrorBox, false for MessageBox; the tests use it to tell a
    // failure from a hint to the user.
    bool error;
    QString text;
};

// Answers every dialog from a script and records every box.
class ScriptedDialogs final : public Dialogs {
public:
    std::vector<Box> boxes;
    QStringList saveAnswers;                // one per save dialog, in order; an empty one cancels
    QStringList saveRequests;               // "<file name>|<filter>" as asked
    // May stay empty: ExecModal then only counts the window and returns, as if the user had closed
    // it without pressing anything.
    std::function<void(QDialog*)> onModal;  // what the user does in a modal window

    void MessageBox(QWidget*, const QString& text) override { boxes.push_back({false, text}); }
    void ErrorBox(QWidget*, const QString& text) override { boxes.push_back({true, text}); }
    // Cancels in two ways: when the script has run out, and when the next answer is an empty
    // string. The request is recorded before either check, so a cancelled dialog still shows up in
    // saveRequests; two empty answers leave two requests and no file name.
    std::optional<QString> SaveFileName(QWidget*, const QString& fileName, const QString& filter) override
    {
        saveRequests << fileName + "|" + filter;
        if (saveAnswers.isEmpty())
            return std::nullopt;
        // Taking the answer off the list keeps later dialogs in step: with a report name and a
        // model name queued, the first dialog gets the report's and the second the model's.
        const QString answer = saveAnswers.takeFirst();
        if (answer.isEmpty())
            return std::nullopt;
        return answer;
    }
    // Runs the handler synchronously in place of a modal loop, and the dialog itself is not shown
    // here. A click made by the handler can therefore open the next save dialog before this call
    // returns.
    void ExecModal(QDialog* dialog) override
    {
        ++modalCount;
        if (onModal)
            onModal(dialog);
    }
    int modalCount = 0;
};

// Records what the window would start; fails when told to.
class RecordingLauncher final : public CheckLauncher {
public:
    std::vector<QStringList> starts;
    bool fail = false;

    // The arguments are stored before the throw, so a failed start is counted as well. The
    // exception text has no full stop at its end; the box that reports it does.
    void Start(const QStringList& arguments) override
    {
        starts.push_back(arguments);
        if (fail)
            throw std::runtime_error("Не удалось запустить kvarnis-check: нет такого файла");
    }
};

// The shared fixture table (tests/fixture_table.h): the worked example's
// 8 dB gives tau 0.8.
QByteArray FixtureTable()
{
    QFile f(QStringLiteral(KV_TEST_DATA_DIR "/data/datebase.txt"));
    // Stops the whole run, since without the table no later result would mean anything. QVERIFY
    // would not compile here: it leaves with a plain return, and this function has a value to
    // return.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no fixture table");
    return f.readAll();
}

// Replaces the whole content of the file. The QVERIFY marks the running test as failed but returns
// only from this helper, so the caller goes on; the bytes reach the disk when the local QFile
// closes.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array, so a neighbour file that vanished compares
// unequal to the "keep" it was filled with.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString GoldenPath(const char* name)
{
    return QStringLiteral(KV_TEST_DATA_DIR "/golden/") + QString::fromLatin1(name);
}

// Searches the whole widget tree by object name and by type, which reaches the windows' fields
// without access to their members. A missing child ends the run, so callers may dereference the
// result without a check.
template <class W> W* Child(QWidget* w, const char* name)
{
    auto* c = w->findChild<W*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Clears first, so the text replaces the old one, then sends key events one by one so the field
// sees input as from a keyboard, which setText would bypass.
void Type(TForm1& form, const char* name, const QString& text)
{
    auto* edit = Child<QLineEdit>(&form, name);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// The worked example: tau 0.8, wavelengths 1 and 2 m, a 5 mm, Rвх 75, d 12 mm.
void TypeExample(TForm1& form)
{
    Type(form, "Edit0", "5");
    Type(form, "Edit1", "75");
    Type(form, "Edit2", "8");
    Type(form, "Edit3", "1");
    Type(form, "Edit4", "2");
    Type(form, "Edit5", "12");
}

// The process's address space limited to what it maps now and `extra` bytes
// more, for as long as the object lives: the memory probe sees the limit, and
// allocations beyond it fail.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::uint64_t extra)
    {
        ::getrlimit(RLIMIT_AS, &old_);
        // Copies both limits so that only the soft one is lowered. The hard limit stays as it was,
        // which lets an unprivileged process raise the soft limit again in the destructor.
        rlimit limit = old_;
        limit.rlim_cur = MappedBytes() + extra;
        ::setrlimit(RLIMIT_AS, &limit);
    }
    // Runs on an early return from a failed QCOMPARE too, so the limit does not leak into the
    // tests that follow.
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &old_); }
    // A copy would put the old limit back when it dies, while the first object is still meant to
    // hold it down.
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    // Takes the figure from the VmSize line, which the kernel gives in kB: "VmSize:   250000 kB"
    // loses its first seven characters, is trimmed to "250000 kB", split at the blank and
    // multiplied by 1024, giving 256000000 bytes.
    static std::uint64_t MappedBytes()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    return line.mid(7).trimmed().split(' ').first().toULongLong() * 1024;
        return 0;
    }
    rlimit old_{};
};

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests and removed with the fixture. Two tests expect no "antenna*" file
    // directly in this folder, so a test that saves successfully must use a subfolder or a
    // temporary folder of its own.
    QTemporaryDir work_;
    QString startDir_;
    // Not owned: it points into the form made last and is valid only while that form lives.
    // Another MakeForm() call points it at the new form's dialogs, whose record starts empty.
    ScriptedDialogs* dialogs_ = nullptr;

    // The pointer is taken before the move and before the form is built, because the constructor
    // can already report a missing table. On return dialogs_->boxes may therefore hold a start-up
    // error.
    std::unique_ptr<TForm1> MakeForm()
    {
        auto d = std::make_unique<ScriptedDialogs>();
        dialogs_ = d.get();
        return std::make_unique<TForm1>(std::move(d));
    }

    // The prompt window the save command shows, as start-up makes it.
    static std::unique_ptr<TForm2> AddPrompt(TForm1& form)
    {
        // The prompt shares the form's state and dialogs, so it saves the same calculation and its
        // boxes land in the same record. It is also a Qt child of the form but owned by the
        // returned pointer: it must be destroyed before the form, or the form would delete it
        // first and the pointer a second time. Declaring it after the form gives that order.
        auto prompt = std::make_unique<TForm2>(form.State(), form.DialogHost(), &form);
        form.SetPromptWindow(prompt.get());
        return prompt;
    }

    // The main window after the worked example was calculated.
    std::unique_ptr<TForm1> MakeExampleForm()
    {
        auto form = MakeForm();
        TypeExample(*form);
        form->Button1Click();
        return form;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work_.isValid());
        // Taken before init() first changes the folder; cleanup() goes back to it after each test.
        startDir_ = QDir::currentPath();
        // The calculation reads its table from the program's own folder.
        WriteFile(QCoreApplication::applicationDirPath() + "/datebase.txt", FixtureTable());
    }

    // QtTest calls this before each test and each data row. The table is written anew because some
    // tests delete it or put something else in its place.
    void init()
    {
        QDir::setCurrent(work_.path());
        WriteFile(work_.path() + "/datebase.txt", FixtureTable());
    }

    // Called after a failed test as well, and needed because a successful save leaves the current
    // folder at the place of the saved file.
    void cleanup() { QDir::setCurrent(startDir_); }

    void startsReadyWithTableInWorkingDirectory()
    {
        auto form = MakeForm();
        QCOMPARE(dialogs_->boxes.size(), std::size_t{0});
        QCOMPARE(form->windowTitle(), QStringLiteral("Кварнис"));
        QCOMPARE(form->size(), QSize(489, 393));
        QVERIFY(Child<QPushButton>(form.get(), "Button1")->isEnabled());
        QVERIFY(!Child<QPushButton>(form.get(), "Button2")->isEnabled());
        for (const char* name : {"Edit21", "Edit22", "Edit23", "Edit24", "Edit25"})
            QVERIFY2(!Child<QLineEdit>(form.get(), name)->isEnabled(), name);
        for (const char* name : {"Edit0", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5"})
            QVERIFY2(Child<QLineEdit>(form.get(), name)->isEnabled(), name);
        auto* table = Child<QTableView>(form.get(), "StringGrid4");
        // The heading counts as a row of the model, so an empty table has two: the heading and one
        // blank row. After the worked example there are seven, the heading and six dipoles.
        QCOMPARE(table->model()->rowCount(), 2);
        QCOMPARE(table->model()->columnCount(), 3);
        QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("No"));
        QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("l,м"));
        QCOMPARE(table->model()->index(0, 2).data().toString(), QStringLiteral("X,м"));
        // The pointer tests choose their coordinates by these sizes; if the column width or row
        // height changes, the positions there must change too.
        QCOMPARE(table->columnWidth(0), 64);
        QCOMPARE(table->rowHeight(0), 20);
        // Every label: its caption and its hint.
        const struct {
            const char* name;
            QString caption;
            QString hint;
        } labels[] = {
            {"Label0", "a, мм", "Радиус вибраторов"},
            {"Label1", "Rвх, Ом", "Входное сопротивление"},
            {"Label2", "КУ, дБ", "Коэффициент усиления антенны"},
            {"Label3", "min lambda, м", "Наименьшая длина волны рабочей полосы частот"},
            {"Label4", "max lambda, м", "Наибольшая длина волны рабочей полосы частот"},
            {"Label5", "d, мм", "Диаметр трубок двухпроводной линии"},
            {"Label21", "tau", "Коэффициент подобия"},
            {"Label22", "N", "Число вибраторов"},
            {"Label23", "L, м", "Длина ЛПА"},
            {"Label24", "W, Ом", "Волновое вопротивление"},
            {"Label25", "D, мм", "Расстояние между центрами проводников двухпроводной линии"},
        };
        for (const auto& label : labels) {
            QCOMPARE(Child<QLabel>(form.get(), label.name)->text(), label.caption);
            QCOMPARE(Child<QLabel>(form.get(), label.name)->toolTip(), label.hint);
        }
        QVERIFY(form->State().modelLines.empty());
        // Cell takes the column first and the row second, the reverse of the model's index(row,
        // column): Cell(1, 0) and index(0, 1) both name the heading "l,м".
        QCOMPARE(form->State().wires.Cell(8, 0), std::string("Seg"));
    }

    void startsWithoutCalculateWhenTableIsMissing()
    {
        QFile::remove(work_.path() + "/datebase.txt");
        auto form = MakeForm();
        // The box was raised inside the constructor. The form is still built and usable
        // afterwards, only with the calculate button disabled.
        QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
        QVERIFY(dialogs_->boxes[0].error);
        QCOMPARE(dialogs_->boxes[0].text,
            QStringLiteral("Cannot open file \"") + work_.path() +
                QStringLiteral("/datebase.txt\". No such file or directory."));
        QVERIFY(!Child<QPushButton>(form.get(), "Button1")->isEnabled());
        // The headings are in place all the same.
        QCOMPARE(form->State().elements.Cell(1, 0), std::string("l,м"));
    }

    void tabOrderFollowsTheWindowDesign()
    {
        auto form = MakeForm();
        form->show();
        // Keyboard focus belongs to the active window, so without activation focusWidget() could
        // be null in the lines below.
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get(), kvtest::kEventWaitMs));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Edit2"));
        // Sends each Tab to whichever widget has the focus at that moment and records where it
        // went. The step count equals the number of enabled stops, so the walk closes its circle
        // and the last name is the starting field again.
        auto visit = [&](int steps) {
            QStringList seen;
            for (int i = 0; i < steps; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                seen << QApplication::focusWidget()->objectName();
            }
            return seen;
        };
        // Save button and result fields are disabled at start and skipped.
        QCOMPARE(
            visit(8), QStringList({"Edit3", "Edit4", "Button1", "Edit5", "StringGrid4", "Edit0", "Edit1", "Edit2"}));

        TypeExample(*form);
        form->Button1Click();
        // Puts the walk back at its first starting point. Fourteen steps now make the circle: the
        // eight stops from before, the save button and the five result fields that the calculation
        // enabled.
        Child<QLineEdit>(form.get(), "Edit2")->setFocus();
        QCOMPARE(visit(14),
            QStringList({"Edit3", "Edit4", "Button1", "Edit5", "Button2", "StringGrid4", "Edit21", "Edit22", "Edit23",
                "Edit24", "Edit25", "Edit0", "Edit1", "Edit2"}));
    }

    void hintFollowsTheColumnUnderThePointer()
    {
        auto form = MakeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get(), kvtest::kEventWaitMs));
        auto* viewport = Child<QTableView>(form.get(), "StringGrid4")->viewport();
        // The event goes straight to the viewport with no button held, as a hover. sendEvent
        // returns only after it was handled, so the hint can be read at once.
        auto moveTo = [&](int x, int y) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), viewport->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            return form->Hint();
        };
        QCOMPARE(form->Hint(), QString());
        QCOMPARE(moveTo(10, 5), QStringLiteral("Номер вибратора"));  // heading row, column 0
        // Column 0 is 64 pixels wide and rows are 20 high, so x = 70 lies in column 1 and y = 25
        // in the first row under the heading.
        QCOMPARE(moveTo(70, 25), QStringLiteral("Длина плеча"));
        QCOMPARE(moveTo(140, 25), QStringLiteral("Расстояние между центрами N-ного и наибольшего вибратора"));
        QCOMPARE(moveTo(200, 25), QStringLiteral("Расстояние между центрами N-ного и наибольшего вибратора"));
        // There is no cell at this point: two rows of 20 pixels end at y = 40. Column 1 would give
        // "Длина плеча", so the expected text shows that the previous hint stays when the pointer
        // leaves the cells.
        QCOMPARE(moveTo(70, 300), QStringLiteral("Расстояние между центрами N-ного и наибольшего вибратора"));
    }

    void tableTooltipShowsTheWindowHint()
    {
        auto form = MakeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get(), kvtest::kEventWaitMs));
        auto* viewport = Child<QTableView>(form.get(), "StringGrid4")->viewport();
        auto askForTooltip = [&] {
            const QPoint at(70, 25);
            QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &help);
        };
        askForTooltip();  // the hint is still empty: no pop-up
        QVERIFY(!QToolTip::isVisible());
        QMouseEvent move(QEvent::MouseMove, QPointF(70, 25), viewport->mapToGlobal(QPointF(70, 25)), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        askForTooltip();
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), kvtest::kEventWaitMs);
        QCOMPARE(QToolTip::text(), QStringLiteral("Длина плеча"));
        // The pop-up belongs to the application and not to this form, so it could outlast the test
        // and disturb a later visibility check.
        QToolTip::hideText();
    }

    void calculateShowsResultsAndSaveWritesBothFiles()
    {
        auto form = MakeForm();
        TypeExample(*form);
        // A real click also proves that the button is wired to the command; most other tests call
        // Button1Click() directly.
        QTest::mouseClick(Child<QPushButton>(form.get(), "Button1"), Qt::LeftButton);
        QCOMPARE(dialogs_->boxes.size(), std::size_t{0});
        QCOMPARE(Child<QLineEdit>(form.get(), "Edit21")->text(), QStringLiteral("0.8"));
        QCOMPARE(Child<QLineEdit>(form.get(), "Edit22")->text(), QStringLiteral("6"));
        QCOMPARE(Child<QLineEdit>(form.get(), "Edit23")->text(), QStringLiteral("0.85"));
        QCOMPARE(Child<QLineEdit>(form.get(), "Edit24")->text(), QStringLiteral("104"));
        QCOMPARE(Child<QLineEdit>(form.get(), "Edit25")->text(), QStringLiteral("16.83"));
        for (const char* name : {"Edit21", "Edit22", "Edit23", "Edit24", "Edit25"})
            QVERIFY2(Child<QLineEdit>(form.get(), name)->isEnabled(), name);
        auto* table = Child<QTableView>(form.get(), "StringGrid4");
        QCOMPARE(table->model()->rowCount(), 7);
        // The sixth arm is 0.5 · 0.8^5 = 0.16384, five steps of tau down from 0.5 m. The position
        // beside it is 0.25 · (1 + 0.8 + 0.64 + 0.512 + 0.4096) = 0.8404, the sum of five spacings
        // that shrink by the same tau.
        QCOMPARE(table->model()->index(6, 1).data().toString(), QStringLiteral("0.16384"));
        QCOMPARE(table->model()->index(6, 2).data().toString(), QStringLiteral("0.8404"));
        QVERIFY(Child<QPushButton>(form.get(), "Button2")->isEnabled());

        const auto prompt = AddPrompt(*form);
        // A Cyrillic folder name takes non-ASCII paths through the dialog answer, the message, the
        // change of folder and the file itself.
        const QString dir = work_.path() + "/Проекты";
        QVERIFY(QDir().mkpath(dir));
        dialogs_->saveAnswers = {dir + "/antenna.txt", dir + "/antenna.maa"};
        // Reached after the report is written. The click on the prompt's button asks for the
        // model's name from inside ExecModal, which is why a single Button2 click on the main
        // window uses up both answers.
        dialogs_->onModal = [&](QDialog* d) {
            QCOMPARE(d, static_cast<QDialog*>(prompt.get()));
            QTest::mouseClick(Child<QPushButton>(d, "Button1"), Qt::LeftButton);  // "Да"
        };
        QTest::mouseClick(Child<QPushButton>(form.get(), "Button2"), Qt::LeftButton);

        QCOMPARE(dialogs_->saveRequests,
            QStringList({QStringLiteral("antenna.txt|Текстовый файл*.txt (*.txt)"),
                QStringLiteral("antenna.maa|MMANA*.maa (*.maa)")}));
        QCOMPARE(dialogs_->boxes.size(), std::size_t{2});
        QCOMPARE(dialogs_->boxes[0].text, "Файл сохранён в " + dir + "/antenna.txt");
        QCOMPARE(dialogs_->boxes[1].text, "Файл сохранён в " + dir + "/antenna.maa");
        QCOMPARE(QDir::currentPath(), dir);
        // Compared byte for byte, so encoding, line ends and padding count as much as the numbers.
        QCOMPARE(ReadFile(dir + "/antenna.txt"), ReadFile(GoldenPath("example_point_report.txt")));
        QCOMPARE(ReadFile(dir + "/antenna.maa"), ReadFile(GoldenPath("example_point.maa")));
    }

    void namesNeverOverwriteAFile_data()
    {
        QTest::addColumn<QStringList>("existing");  // files already in the folder
        QTest::addColumn<QString>("confirmed");     // the name the user confirms
        // "<dir>" stands for the temporary folder, which exists only once the row runs. A free
        // name is reported with its full path, a replaced one by the bare file name.
        QTest::addColumn<QString>("written");       // the name the message shows, relative to the folder
        QTest::newRow("free name") << QStringList() << "antenna.txt"
                                   << "<dir>/antenna.txt";
        QTest::newRow("second save") << QStringList({"antenna.txt"}) << "antenna.txt"
                                     << "antenna(1).txt";
        // The number is the first free one counting from 1: with "antenna(1).txt" taken as well,
        // the report goes to "antenna(2).txt".
        QTest::newRow("third save") << QStringList({"antenna.txt", "antenna(1).txt"}) << "antenna.txt"
                                    << "antenna(2).txt";
        // The replacement is built on "antenna" and not on the name the user confirmed, so a taken
        // "report.txt" leads to "antenna(1).txt".
        QTest::newRow("other name taken") << QStringList({"report.txt"}) << "report.txt"
                                          << "antenna(1).txt";
        QTest::newRow("no extension") << QStringList() << "отчёт"
                                      << "<dir>/отчёт";
    }

    void namesNeverOverwriteAFile()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, confirmed);
        QFETCH(QString, written);
        QTemporaryDir folder;
        for (const QString& name : existing)
            WriteFile(folder.path() + "/" + name, "keep");
        auto form = MakeForm();
        const auto prompt = AddPrompt(*form);
        TypeExample(*form);
        form->Button1Click();
        dialogs_->saveAnswers = {folder.path() + "/" + confirmed};
        form->Button2Click();
        // No onModal is set, so the prompt returns at once and the model is not saved; that leaves
        // exactly one box, the report's.
        QCOMPARE(dialogs_->modalCount, 1);  // the prompt window follows
        QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
        written.replace("<dir>", folder.path());
        QCOMPARE(dialogs_->boxes[0].text, "Файл сохранён в " + written);
        // Brings both forms of the message to one path: an absolute name is used as it is, a bare
        // one is looked up in the row's folder.
        const QString path = written.startsWith('/') ? written : folder.path() + "/" + written;
        QCOMPARE(ReadFile(path), ReadFile(GoldenPath("example_point_report.txt")));
        for (const QString& name : existing)
            QCOMPARE(ReadFile(folder.path() + "/" + name), QByteArray("keep"));
    }

    void cancelledReportStillOffersTheModel()
    {
        auto form = MakeExampleForm();
        const auto prompt = AddPrompt(*form);  // after the form: it goes first
        // The first empty answer cancels the report, the second the model. Two requests, one
        // prompt and no box show that a cancel is neither an error nor the end of the command.
        dialogs_->saveAnswers = {QString(), QString()};
        dialogs_->onModal = [](QDialog* d) { QTest::mouseClick(Child<QPushButton>(d, "Button1"), Qt::LeftButton); };
        form->Button2Click();
        QCOMPARE(dialogs_->modalCount, 1);
        QCOMPARE(dialogs_->saveRequests.size(), 2);
        QCOMPARE(dialogs_->boxes.size(), std::size_t{0});
        QVERIFY(QDir(work_.path()).entryList({"antenna*"}).isEmpty());
    }

    void hostileTablesAtStartUpNeverHoldTheWindow()
    {
        const QString path = work_.path() + "/datebase.txt";
        // A FIFO no one writes to: refused at once, not waited on.
        QFile::remove(path);
        // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
        // hang the constructor. mkfifo fails on an existing name, hence the removal of the regular
        // table first.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        {
            auto form = MakeForm();
            QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
            QVERIFY(dialogs_->boxes[0].error);
            // Only the start is compared, which leaves the reason after the file name open.
            QVERIFY(dialogs_->boxes[0].text.startsWith(QStringLiteral("Cannot open file \"") + path + "\". "));
            QVERIFY(!Child<QPushButton>(form.get(), "Button1")->isEnabled());
        }
        // 50 GB of holes: the text ends at its first NUL byte.
        QFile::remove(path);
        {
            QFile sparse(path);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            // Growing the file by resize stores no data, so it takes almost no disk space. The
            // qint64 keeps the shift from overflowing: 50 << 30 does not fit in an int.
            QVERIFY(sparse.resize(qint64{50} << 30));
        }
        auto form = MakeForm();
        QCOMPARE(dialogs_->boxes.size(), std::size_t{0});
        // An empty table is no error at start-up: the button is enabled although designTable holds
        // nothing, because the calculation reads its table from the program's folder.
        QVERIFY(Child<QPushButton>(form.get(), "Button1")->isEnabled());
        QVERIFY(form->State().designTable.empty());
        QFile::remove(path);
    }

    void calculationBeyondTheMemoryLimitSaysSoAndTheWindowGoesOn()
    {
        auto form = MakeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get(), kvtest::kEventWaitMs));
        TypeExample(*form);
        Type(*form, "Edit2", "9,99999");  // tau 0.999999: about 1.2 million dipoles
        {
            // Needs a name: an unnamed object would be destroyed at the end of the statement and
            // lift the limit before the calculation. 300u << 20 allows 314572800 bytes beyond what
            // is mapped at this point.
            const AddressSpaceLimit limit(300u << 20);
            form->Button1Click();
            QCoreApplication::processEvents();  // the repaint, still under the limit
        }
        QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
        QVERIFY(dialogs_->boxes[0].error);
        QCOMPARE(dialogs_->boxes[0].text, QStringLiteral("Out of memory."));
        // At most the heading row may remain, so a calculation that ran out of memory leaves no
        // half-filled wire table behind.
        QVERIFY(form->State().wires.RowCount() <= 1);
        QVERIFY(!Child<QPushButton>(form.get(), "Button2")->isEnabled());

        Type(*form, "Edit2", "8");
        form->Button1Click();
        // Still the one box from before: the same form calculates normally once the limit is gone.
        QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
        QCOMPARE(Child<QLineEdit>(form.get(), "Edit22")->text(), QStringLiteral("6"));
    }

    void saveNearTheMemoryLimitStopsBeforeTheDialog()
    {
        auto form = MakeExampleForm();
        const auto prompt = AddPrompt(*form);  // after the form: it goes first
        dialogs_->saveAnswers = {work_.path() + "/antenna.txt"};
        {
            // The example was calculated before the limit began, so the 8 MiB left apply to the
            // save alone. An answer is queued all the same; the empty request list shows that the
            // dialog was not even asked for.
            const AddressSpaceLimit limit(8u << 20);
            form->Button2Click();
        }
        QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
        QVERIFY(dialogs_->boxes[0].error);
        QCOMPARE(dialogs_->boxes[0].text, QStringLiteral("Out of memory."));
        QVERIFY(dialogs_->saveRequests.isEmpty());
        QCOMPARE(dialogs_->modalCount, 0);
        QVERIFY(QDir(work_.path()).entryList({"antenna*"}).isEmpty());
    }

    void unwritableFolderShowsTheErrorAndKeepsThePromptOpen()
    {
        // Root may write anywhere a permission bit forbids; sysfs refuses even root.
        QTemporaryDir scratch;
        QString folder = scratch.path() + "/locked";
        if (geteuid() == 0) {
            folder = QStringLiteral("/sys");
        } else {
            QVERIFY(QDir().mkpath(folder));
            // Read and execute without write lets the folder be entered but no file be created in
            // it.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }
        auto form = MakeExampleForm();
        const auto prompt = AddPrompt(*form);  // after the form: it goes first

        dialogs_->saveAnswers = {folder + "/antenna.txt"};
        form->Button2Click();
        QCOMPARE(dialogs_->modalCount, 0);  // no prompt window after a failed report
        QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
        QVERIFY(dialogs_->boxes[0].error);
        QCOMPARE(dialogs_->boxes[0].text, "Cannot create file \"" + folder + "/antenna.txt\". Permission denied.");

        dialogs_->boxes.clear();
        QDir::setCurrent(work_.path());
        // Shown directly because the failed report did not lead to the prompt. It has to be
        // visible here for the later checks to tell whether the error or the decline closed it.
        prompt->show();
        dialogs_->saveAnswers = {folder + "/antenna.maa"};
        QTest::mouseClick(Child<QPushButton>(prompt.get(), "Button1"), Qt::LeftButton);
        QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
        QVERIFY(dialogs_->boxes[0].error);
        QVERIFY(prompt->isVisible());  // the user can try again or decline
        QTest::mouseClick(Child<QPushButton>(prompt.get(), "Button2"), Qt::LeftButton);  // "Нет"
        QVERIFY(!prompt->isVisible());
    }

    void stoppedCalculationKeepsWhatWasWritten()
    {
        auto form = MakeForm();
        TypeExample(*form);
        form->Button1Click();
        QVERIFY(dialogs_->boxes.empty());
        // A gain out of range: a message box, and the earlier results stay.
        Type(*form, "Edit2", "20");
        Type(*form, "Edit0", "2,5");
        form->Button1Click();
        QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
        QVERIFY(!dialogs_->boxes[0].error);
        QCOMPARE(dialogs_->boxes[0].text, QStringLiteral("Попробуйте выбрать КУ в пределах 5 - 12 дБ"));
        // The radius was accepted and written back before the gain stopped the calculation, so
        // input fields can change even when the results do not.
        QCOMPARE(Child<QLineEdit>(form.get(), "Edit0")->text(), QStringLiteral("2.5"));  // separator rewritten
        QCOMPARE(Child<QLineEdit>(form.get(), "Edit22")->text(), QStringLiteral("6"));
        QVERIFY(Child<QPushButton>(form.get(), "Button2")->isEnabled());

        // A radius that is not a number: the error box with the final full stop.
        Type(*form, "Edit2", "8");
        Type(*form, "Edit0", "abc");
        form->Button1Click();
        QCOMPARE(dialogs_->boxes.size(), std::size_t{2});
        QVERIFY(dialogs_->boxes[1].error);
        QCOMPARE(dialogs_->boxes[1].text, QStringLiteral("'abc' is not a valid floating point value."));

        // An empty field: its label's caption.
        Type(*form, "Edit0", "5");
        Child<QLineEdit>(form.get(), "Edit3")->clear();
        form->Button1Click();
        QCOMPARE(dialogs_->boxes.back().text, QStringLiteral("Введите значение min lambda, м"));
    }

    void millionCharacterFieldIsKeptAndItsErrorBoxStaysShort()
    {
        auto form = MakeForm();
        TypeExample(*form);
        const QString pasted(1000000, QLatin1Char('9'));
        // Stands for a paste; Type() would send a million separate key events.
        Child<QLineEdit>(form.get(), "Edit2")->setText(pasted);
        form->Button1Click();
        QCOMPARE(Child<QLineEdit>(form.get(), "Edit2")->text().size(), pasted.size());  // nothing cut off
        QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
        const QString full = "'" + pasted + "' is not a valid floating point value.";
        // The dialogs receive the whole message, so the shortening is not part of what the form
        // hands over. That is why BoxText is called directly below.
        QCOMPARE(dialogs_->boxes[0].text, full);
        const QString shown = BoxText(full);
        // The result may pass the limit by up to three characters. Both the opening quote with its
        // first digits and the end of the sentence must survive, so the cut falls in the middle.
        QVERIFY(shown.size() <= kBoxTextLimit + 3);
        QVERIFY(shown.startsWith("'999"));
        QVERIFY(shown.endsWith("999' is not a valid floating point value."));
        QCOMPARE(BoxText(QStringLiteral("Floating point overflow.")), QStringLiteral("Floating point overflow."));
    }

    void editedCellsAndFieldsGoIntoTheReport()
    {
        auto form = MakeForm();
        TypeExample(*form);
        form->Button1Click();
        auto* table = Child<QTableView>(form.get(), "StringGrid4");
        // Row 0 is the heading, so this also shows that headings can be edited and that the report
        // takes them from the table.
        QVERIFY(table->model()->setData(table->model()->index(0, 0), QStringLiteral("Номер"), Qt::EditRole));
        Type(*form, "Edit23", "0,9");
        QTemporaryDir folder;
        dialogs_->saveAnswers = {folder.path() + "/antenna.txt"};
        form->Button2Click();
        const QByteArray report = ReadFile(folder.path() + "/antenna.txt");
        // The report is in CP1251 while the literals here are not, so the expected text has to be
        // encoded before the bytes are searched. The comma stays as typed, since result fields go
        // into the report as text.
        QVERIFY(report.contains(QByteArray::fromStdString(kv::EncodeCp1251("L= 0,9 м\r\n"))));
        // Each cell is padded to ten characters: "Номер" gets five blanks, "l,м" and "X,м" seven
        // each.
        QVERIFY(report.contains(QByteArray::fromStdString(kv::EncodeCp1251("Номер     l,м       X,м       \r\n"))));
    }

    // The element table's menu, opened by the right button and by the Menu
    // key: one item, usable only while a calculation stands completed, and
    // it starts the check program with that calculation's inputs as typed.
    void elementMenuHandsTheCalculationToTheCheckProgram()
    {
        auto form = MakeForm();
        auto launcher = std::make_unique<RecordingLauncher>();
        // Kept before ownership moves to the form, and valid as long as the form holds the
        // launcher.
        RecordingLauncher* starts = launcher.get();
        form->SetCheckLauncher(std::move(launcher));
        auto* table = Child<QTableView>(form.get(), "StringGrid4");
        auto* menu = Child<QMenu>(form.get(), "ElementMenu");
        // Sends the event to the viewport for either reason. Its QVERIFY and QCOMPARE return only
        // from the lambda, so a failure is recorded but the test continues.
        const auto openMenu = [&](QContextMenuEvent::Reason reason) {
            QContextMenuEvent event(reason, QPoint(10, 10), table->viewport()->mapToGlobal(QPoint(10, 10)));
            QApplication::sendEvent(table->viewport(), &event);
            QVERIFY(menu->isVisible());
            QCOMPARE(menu->actions().size(), 1);
            QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Проверить и начертить…"));
        };
        // value(0) gives a null pointer for an empty list, where operator[] would not allow the
        // index; the next line then fails the test cleanly.
        QAction* check = menu->actions().value(0);
        QVERIFY(check);

        openMenu(QContextMenuEvent::Mouse);
        QVERIFY(!check->isEnabled());
        // Closed before it is opened again, so the visibility check in the next openMenu speaks
        // for that opening alone.
        menu->close();

        // "2,0" is handed on as typed, whatever the user's separator.
        TypeExample(*form);
        Type(*form, "Edit4", "2,0");
        form->Button1Click();
        QCOMPARE(dialogs_->boxes.size(), std::size_t{0});
        openMenu(QContextMenuEvent::Keyboard);
        QVERIFY(check->isEnabled());
        check->trigger();
        menu->close();
        QCOMPARE(starts->starts.size(), std::size_t{1});
        QCOMPARE(starts->starts[0],
            (QStringList{"--radius", "5", "--rin", "75", "--gain", "8", "--lambda-min", "1", "--lambda-max", "2,0",
                "--tube", "12"}));

        // Fields edited after the calculation do not change what is handed on.
        Type(*form, "Edit0", "6");
        starts->fail = true;
        check->trigger();
        QCOMPARE(starts->starts.size(), std::size_t{2});
        // Index 1 is the value after "--radius". It is still "5" though the field now says 6, so
        // the inputs come from a copy made by the calculation.
        QCOMPARE(starts->starts[1][1], QStringLiteral("5"));
        QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
        QVERIFY(dialogs_->boxes[0].error);
        QCOMPARE(dialogs_->boxes[0].text, QStringLiteral("Не удалось запустить kvarnis-check: нет такого файла."));

        // A calculation that stops takes the item away again.
        Type(*form, "Edit2", "x");
        form->Button1Click();
        QVERIFY(!check->isEnabled());
        // Triggering a disabled action does nothing in Qt, so the count stays at the two earlier
        // starts.
        check->trigger();
        QCOMPARE(starts->starts.size(), std::size_t{2});
    }
};

// Supplies main() with a QApplication, which widgets need. The include after it brings in the
// meta-object code for a Q_OBJECT class that is defined in a source file.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
