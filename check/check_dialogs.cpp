/*
 * Puts the check window's questions to the user through Qt's ready-made dialogs. An empty name,
 * which Qt returns on cancel, becomes an empty optional, so callers test one thing.
 */
#include "check/check_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "check/check_window.h"

std::optional<QString> QtCheckDialogs::OpenFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    const QString name = QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtCheckDialogs::SaveFileName(
    QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)
{
    const QString name = QFileDialog::getSaveFileName(parent, caption, suggested, filter);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

// Returns only after the user has closed the box.
void QtCheckDialogs::ErrorBox(QWidget* parent, const QString& text)
{
    // The program's name, not the window's title, which tells its state.
    QMessageBox::critical(parent, kCheckWindowTitle, text);
}
