// The main window: six input fields, five result fields, the element table,
// the calculate and save commands.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "app/check_launcher.h"
#include "app/dialogs.h"
#include "app/file_names.h"
#include "calc/state.h"

class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QPushButton;
class QTableView;
class ElementTableModel;
class TForm2;

class TForm1 final : public QWidget {
    Q_OBJECT
public:
    // Builds the layout, then runs FormCreate (which may show an error box).
    explicit TForm1(std::unique_ptr<Dialogs> dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // The prompt window the save command shows; created after this window.
    void SetPromptWindow(TForm2* form2) { form2_ = form2; }

    // The folder every calculation reads "datebase.txt" from: the program's
    // own folder unless a test or benchmark points it elsewhere.
    void SetProgramDir(const QString& dir) { programDir_ = ToFsName(dir); }

    kv::DesignState& State() { return state_; }
    // The window's hint: what the element-table column last under the
    // pointer shows; the table's tooltip.
    const QString& Hint() const { return hint_; }
    Dialogs& DialogHost() { return *dialogs_; }
    // What starts the check program from the element table's menu.
    void SetCheckLauncher(std::unique_ptr<CheckLauncher> launcher) { checkLauncher_ = std::move(launcher); }
    char DecimalSeparator() const { return decimalSeparator_; }

    // Pushes the state into the widgets (fields, colours, enabled states,
    // element table).
    void ShowState();

public slots:
    void Button1Click();
    void Button2Click();
    // The element table's menu item: the last completed calculation's inputs
    // handed to the check program.
    void StartCheck();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The field widgets and the state's texts they show.
    struct InputWidget {
        QLineEdit* edit;
        std::string kv::DesignInputs::*field;
    };
    struct ResultWidget {
        QLineEdit* edit;
        kv::ResultField kv::DesignResults::*field;
    };
    std::array<InputWidget, 6> InputWidgets() const;
    std::array<ResultWidget, 5> ResultWidgets() const;

    void BuildLayout();
    void FormCreate();
    void PullFields();
    void StringGrid4MouseMove(int x, int y);
    void ShowElementMenu(const QPoint& pos);

    std::unique_ptr<Dialogs> dialogs_;
    kv::DesignState state_;
    QString hint_;
    char decimalSeparator_ = '.';
    std::string programDir_;  // as the system names it: a folder need not be UTF-8
    TForm2* form2_ = nullptr;
    std::unique_ptr<CheckLauncher> checkLauncher_;
    // The inputs as typed for the last calculation, while it stands completed.
    std::optional<kv::DesignInputs> checkedInputs_;

    QLineEdit* Edit0 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit21 = nullptr;
    QLineEdit* Edit22 = nullptr;
    QLineEdit* Edit23 = nullptr;
    QLineEdit* Edit24 = nullptr;
    QLineEdit* Edit25 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QTableView* StringGrid4 = nullptr;
    ElementTableModel* elementModel_ = nullptr;
    QMenu* elementMenu_ = nullptr;
    QAction* checkAction_ = nullptr;
};

// The first character of the user's decimal symbol; "." where there is none
// or where it is not a single-byte character.
char SystemDecimalSeparator();
