/*
 * Asks whether to save the model text and, on "Да", hands it to the shared save flow. The dialog
 * keeps references to the design state and the dialogs object rather than copies, so both must
 * outlive it. One instance can be opened again after each calculation and finds the current model
 * lines.
 */
#include "app/Unit2.h"

#include <QLabel>
#include <QPushButton>

#include "app/dialogs.h"
#include "app/fonts.h"
#include "app/placement.h"
#include "app/save_flow.h"
#include "output/model_text.h"
#include "output/saved_form.h"

namespace {
const QString kModelFilter = QStringLiteral("MMANA*.maa (*.maa)");
}

TForm2::TForm2(const kv::DesignState& state, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(state),
      dialogs_(dialogs)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("???"));
    setModal(true);
    setFixedSize(257, 97);
    MoveOntoScreen(this, {597, 202});

    const QFont f = WindowFont();

    Label1 = new QLabel(QStringLiteral("Сохранить файл для дальнейшей оптимизации антенны в программе MMANA?  "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(f);
    Label1->setGeometry(16, 16, 231, 39);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The caption is wider than the 231-pixel label, so it has to wrap.
    Label1->setWordWrap(true);

    Button1 = new QPushButton(QStringLiteral("Да"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFont(f);
    Button1->setGeometry(32, 64, 75, 25);
    Button2 = new QPushButton(QStringLiteral("Нет"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFont(f);
    Button2->setGeometry(152, 64, 75, 25);
    setTabOrder(Button1, Button2);
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
}

void TForm2::Button1Click()
{
    // Size and contents are both taken from the state at the click, not when the window was built.
    // The lambda reads the lines when the save flow calls it, so they must not change in between.
    const SavedFile file{QStringLiteral("antenna.maa"), kModelFilter, ".maa", kv::SavedLinesSize(state_.modelLines),
        [&] { return kv::ModelSavedForm(state_.modelLines); }};
    // After a failure the window stays open: the user can try again or decline.
    if (SaveThroughDialog(this, dialogs_, file) != SaveOutcome::Failed)
        close();
}

void TForm2::Button2Click()
{
    // Closing ends the dialog's exec, which returns control to the main window's save command.
    close();
}
