// The windows as an installed desktop program shows them, offscreen on a
// 1280 x 1024 screen: every element-table value whole, copying cells, the
// windows on the screen and the save dialogs' starting folder. ctest runs it
// at scale 1 and 2 (QT_SCALE_FACTOR); each run leaves screenshots of the
// element table in the build folder.
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/fonts.h"
#include "app/placement.h"
#include "app/save_folder.h"
#include "app/table_copy.h"
#include "tests/event_wait.h"

namespace {

// Records the save dialogs asked for and answers them from a list (an empty
// answer, or none left, cancels); boxes are only counted.
class RecordingDialogs final : public Dialogs {
public:
    QStringList asked;  // the preset path of every save dialog, in order
    QStringList answers;
    int boxes = 0;
    std::function<void(QDialog*)> inPrompt;  // what the user does in the prompt window

    void MessageBox(QWidget*, const QString&) override { ++boxes; }
    void ErrorBox(QWidget*, const QString&) override { ++boxes; }
    std::optional<QString> SaveFileName(QWidget*, const QString& fileName, const QString&) override
    {
        asked << fileName;
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        return answer.isEmpty() ? std::nullopt : std::optional<QString>(answer);
    }
    void ExecModal(QDialog* dialog) override
    {
        if (inPrompt)
            inPrompt(dialog);
    }
};

QTableView* ElementTable(TForm1& form)
{
    return form.findChild<QTableView*>(QStringLiteral("StringGrid4"));
}

// "100" or "200": the scale this run draws at.
QString ScalePercent()
{
    return QString::number(qRound(qApp->devicePixelRatio() * 100));
}

// Whether any cell on view is drawn cut short with "…": the table drawn as it
// is and drawn with its texts merely clipped differ exactly then.
bool ElidesAnyVisibleCell(QTableView* table)
{
    const QImage shown = table->viewport()->grab().toImage();
    const Qt::TextElideMode mode = table->textElideMode();
    table->setTextElideMode(Qt::ElideNone);
    const QImage clipped = table->viewport()->grab().toImage();
    table->setTextElideMode(mode);
    return shown != clipped;
}

}  // namespace

class InstallWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir work_;  // the working folder, with a copy of the shared fixture table
    RecordingDialogs* dialogs_ = nullptr;

    // The main window as started in work_; every calculation reads the
    // shared fixture table (tau = gain / 10), so the designs do not move when
    // the shipped table is refitted.
    std::unique_ptr<TForm1> MakeForm()
    {
        auto form = std::make_unique<TForm1>(std::make_unique<RecordingDialogs>());
        dialogs_ = static_cast<RecordingDialogs*>(&form->DialogHost());
        form->SetProgramDir(QStringLiteral(KV_SOURCE_DIR "/tests/data"));
        return form;
    }

    // Types the six inputs (a, Rвх, gain, min and max lambda, d) and calculates.
    static void Calculate(TForm1& form, const QStringList& inputs)
    {
        for (int i = 0; i < inputs.size(); ++i)
            form.findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(i))->setText(inputs[i]);
        form.Button1Click();
    }

    // tau 0.94282: 23 dipoles.
    static QStringList ShortWaveDesign() { return {"12", "50", "9,4282", "10", "21,5", "30"}; }

private slots:
    void initTestCase()
    {
        QVERIFY(work_.isValid());
        QVERIFY(QFile::copy(QStringLiteral(KV_SOURCE_DIR "/tests/data/datebase.txt"), work_.filePath("datebase.txt")));
    }

    void init() { QDir::setCurrent(work_.path()); }

    // A short-wave design (10 to 21.5 m) has distances of eight characters; the
    // same design a hundred times larger reaches ten, the longest the table
    // must show whole.
    void elementTableShowsEveryValueWhole_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<int>("longest");
        QTest::newRow("short-wave") << ShortWaveDesign() << 8;
        QTest::newRow("ten-characters") << QStringList({"1200", "50", "9,4282", "1000", "2150", "3000"}) << 10;
    }

    void elementTableShowsEveryValueWhole()
    {
        QFETCH(QStringList, inputs);
        QFETCH(int, longest);
        auto form = MakeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get(), kvtest::kEventWaitMs));
        Calculate(*form, inputs);
        QCOMPARE(dialogs_->boxes, 0);
        QTableView* table = ElementTable(*form);
        QCOMPARE(table->model()->rowCount(), 24);

        qsizetype longestSeen = 0;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            for (int column = 0; column < 3; ++column)
                longestSeen = std::max(longestSeen, table->model()->index(row, column).data().toString().size());
        QCOMPARE(longestSeen, qsizetype(longest));
        QCOMPARE(table->columnWidth(1), 64);

        const QString shot =
            QStringLiteral(KV_SCREENSHOT_DIR "/install_window_%1_%2").arg(QTest::currentDataTag(), ScalePercent());
        QVERIFY2(!ElidesAnyVisibleCell(table), "a value at the top of the table is cut short");
        QVERIFY(form->grab().save(shot + ".png"));
        table->scrollToBottom();
        QVERIFY2(!ElidesAnyVisibleCell(table), "a value at the bottom of the table is cut short");
        QVERIFY(form->grab().save(shot + "_end.png"));
    }

    // The check above has teeth: the former fallback, DejaVu Sans at 13 pixels,
    // cuts the short-wave distances short ("13.04…").
    void elisionCheckSeesACutValue()
    {
        auto form = MakeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get(), kvtest::kEventWaitMs));
        Calculate(*form, ShortWaveDesign());
        QFont wide(QStringLiteral("DejaVu Sans"));
        wide.setPixelSize(13);
        ElementTable(*form)->setFont(wide);
        QVERIFY(ElidesAnyVisibleCell(ElementTable(*form)));
    }

    void tableFontIsTheLargestThatFits_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("the table's 64-pixel column") << 64;
        QTest::newRow("a wider column") << 80;
        QTest::newRow("a narrow column") << 40;
    }

    void tableFontIsTheLargestThatFits()
    {
        QFETCH(int, width);
        QTableView view;
        const QFont font = ElementTableFont(view, width);
        QCOMPARE(font.families(), ControlFont().families());
        const qreal room =
            width - 1 - 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
        QVERIFY(font.pixelSize() <= 13);
        auto widest = [](const QFont& f) {
            qreal w = 0;
            for (const QString& text : WidestCellTexts())
                w = std::max(w, QFontMetricsF(f).horizontalAdvance(text));
            return w;
        };
        QVERIFY2(widest(font) <= room, qPrintable(QStringLiteral("%1 px does not fit").arg(font.pixelSize())));
        if (font.pixelSize() < 13) {
            QFont larger = font;
            larger.setPixelSize(font.pixelSize() + 1);
            QVERIFY(widest(larger) > room);
        }
    }

    void tabSeparatedCells_data()
    {
        QTest::addColumn<QList<QPoint>>("cells");  // (column, row)
        QTest::addColumn<QString>("text");
        QTest::newRow("one cell") << QList<QPoint>{{1, 2}} << "21";
        QTest::newRow("a block, listed in any order")
            << QList<QPoint>{{2, 1}, {1, 0}, {1, 1}, {2, 0}} << "01\t02\n11\t12";
        QTest::newRow("gaps stay empty") << QList<QPoint>{{0, 0}, {2, 2}} << "00\t\t\n\t\t\n\t\t22";
        QTest::newRow("nothing") << QList<QPoint>{} << "";
    }

    void tabSeparatedCells()
    {
        QFETCH(QList<QPoint>, cells);
        QFETCH(QString, text);
        QStandardItemModel model(3, 3);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                model.setItem(row, column, new QStandardItem(QStringLiteral("%1%2").arg(row).arg(column)));
        QModelIndexList indexes;
        for (const QPoint& cell : cells)
            indexes << model.index(cell.y(), cell.x());
        QCOMPARE(TabSeparatedCells(indexes), text);
    }

    void ctrlCCopiesTheSelectionButNotWhileEditing()
    {
        auto form = MakeForm();
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get(), kvtest::kEventWaitMs));
        Calculate(*form, ShortWaveDesign());
        QTableView* table = ElementTable(*form);
        table->setFocus();
        const QAbstractItemModel* model = table->model();
        table->selectionModel()->select(
            QItemSelection(model->index(0, 0), model->index(2, 2)), QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(
            QGuiApplication::clipboard()->text(), QStringLiteral("No\tl,м\tX,м\n1\t5.375\t0\n2\t5.06766\t4.60664"));

        // In a cell being edited Ctrl+C copies the editor's selected text.
        const QModelIndex cell = model->index(4, 2);
        table->setCurrentIndex(cell);
        table->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setSelection(0, 2);
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("13"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(model->index(4, 2).data().toString(), QStringLiteral("13.04477"));
    }

    void placeInside_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("placed");
        const QRect screen(0, 0, 1280, 1024);
        QTest::newRow("fits where it is") << QRect(398, 114, 489, 393) << screen << QPoint(398, 114);
        QTest::newRow("ends exactly at the edges") << QRect(791, 631, 489, 393) << screen << QPoint(791, 631);
        QTest::newRow("scale 2: past the right edge")
            << QRect(398, 114, 489, 393) << QRect(0, 0, 640, 512) << QPoint(151, 114);
        QTest::newRow("past the bottom, below a panel")
            << QRect(398, 300, 489, 393) << QRect(0, 32, 1280, 568) << QPoint(398, 207);
        QTest::newRow("left of and above the area") << QRect(-50, -20, 100, 100) << screen << QPoint(0, 0);
        QTest::newRow("second screen to the right")
            << QRect(1700, 114, 489, 393) << QRect(1280, 0, 640, 512) << QPoint(1431, 114);
        QTest::newRow("larger than the area") << QRect(398, 114, 489, 393) << QRect(0, 0, 400, 300) << QPoint(0, 0);
    }

    void placeInside()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, placed);
        QCOMPARE(PlaceInside(frame, available), placed);
    }

    // At scale 1 the main window opens at (398, 114); at scale 2 the screen
    // is 640 x 512 logical pixels and both windows move wholly onto it.
    void windowsOpenOnTheScreen()
    {
        auto form = MakeForm();
        TForm2 prompt(form->State(), form->DialogHost(), form.get());
        form->show();
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt, kvtest::kEventWaitMs));
        const QRect screen = form->screen()->availableGeometry();
        QVERIFY(screen.contains(form->frameGeometry()));
        QVERIFY(screen.contains(prompt.frameGeometry()));
        QCOMPARE(form->size(), QSize(489, 393));
        if (qApp->devicePixelRatio() == 1) {
            QCOMPARE(form->pos(), QPoint(398, 114));
            QCOMPARE(prompt.pos(), QPoint(597, 202));
        } else {
            QCOMPARE(screen.size(), QSize(640, 512));
            // Moved left just far enough, frame included.
            QCOMPARE(form->frameGeometry().topRight(), QPoint(639, 114));
            QCOMPARE(prompt.frameGeometry().topRight(), QPoint(639, 202));
        }
        QVERIFY(
            form->grab().save(QStringLiteral(KV_SCREENSHOT_DIR "/install_window_placed_%1.png").arg(ScalePercent())));
    }

    void saveStartFolder_data()
    {
        QTest::addColumn<QString>("last");  // empty: nothing saved yet
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("start");
        QTest::newRow("first save, writable working folder") << "" << true << "/work";
        QTest::newRow("first save, read-only working folder") << "" << false << "/home/u/Documents";
        QTest::newRow("after a save") << "/home/u/antennas" << false << "/home/u/antennas";
        QTest::newRow("after a save, working folder writable") << "/mnt/usb" << true << "/mnt/usb";
    }

    void saveStartFolder()
    {
        QFETCH(QString, last);
        QFETCH(bool, writable);
        QFETCH(QString, start);
        const std::optional<QString> lastFolder = last.isEmpty() ? std::nullopt : std::optional<QString>(last);
        QCOMPARE(
            SaveStartFolder(lastFolder, QStringLiteral("/work"), writable, QStringLiteral("/home/u/Documents")), start);
    }

    // Both dialogs start where the last file went, also when it went under a
    // replacement name and the working folder has moved since; unless that
    // folder is gone.
    void dialogsStartInTheFolderOfTheLastSave()
    {
        QTemporaryDir saved;
        QTemporaryDir elsewhere;
        QFile taken(saved.filePath("antenna.txt"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        auto form = MakeForm();
        TForm2 prompt(form->State(), form->DialogHost(), form.get());
        form->SetPromptWindow(&prompt);
        Calculate(*form, ShortWaveDesign());

        dialogs_->answers = {saved.filePath("antenna.txt")};  // written as antenna(1).txt
        dialogs_->inPrompt = [](QDialog* d) {
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        };
        form->Button2Click();
        QVERIFY(QFile::exists(saved.filePath("antenna(1).txt")));
        QCOMPARE(dialogs_->asked.size(), 2);
        QCOMPARE(QFileInfo(dialogs_->asked[1]).absoluteFilePath(), saved.filePath("antenna.maa"));

        QDir::setCurrent(elsewhere.path());
        form->Button2Click();
        QCOMPARE(dialogs_->asked.size(), 4);
        QCOMPARE(dialogs_->asked[2], saved.filePath("antenna.txt"));
        QCOMPARE(dialogs_->asked[3], saved.filePath("antenna.maa"));

        // That folder removed: the writable working folder again.
        QVERIFY(saved.remove());
        form->Button2Click();
        QCOMPARE(dialogs_->asked.mid(4), QStringList({"antenna.txt", "antenna.maa"}));
    }

    // Qt's dialog opens in the folder of the path it is given, with the bare
    // name in its name field.
    void fileDialogOpensInTheGivenFolder()
    {
        QTemporaryDir folder;
        QString shownFolder;
        QString shownName;
        std::function<void()> answer = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(10, answer);
                return;
            }
            shownFolder = dialog->directory().absolutePath();
            shownName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            dialog->reject();
        };
        QTimer::singleShot(0, answer);
        QtDialogs dialogs;
        QCOMPARE(dialogs.SaveFileName(nullptr, folder.filePath("antenna.maa"), QStringLiteral("MMANA*.maa (*.maa)")),
            std::nullopt);
        QCOMPARE(shownFolder, folder.path());
        QCOMPARE(shownName, QStringLiteral("antenna.maa"));
    }
};

QTEST_MAIN(InstallWindowTest)
#include "install_window_test.moc"
