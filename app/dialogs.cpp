/*
 * Implements the modal boxes and the save dialog with Qt widgets; each call blocks until the user
 * answers. Both kinds of box share one helper, which shortens long texts.
 */
#include "app/dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

QString BoxText(const QString& text)
{
    if (text.size() <= kBoxTextLimit)
        return text;
    // For 5000 characters the result is the first 1600, a three-character separator and the last
    // 400: 2003 in all, slightly over the limit.
    const qsizetype tail = 400;
    return text.left(kBoxTextLimit - tail) + QStringLiteral(" … ") + text.right(tail);
}

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, kAppTitle, BoxText(text), QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

void QtDialogs::MessageBox(QWidget* parent, const QString& text)
{
    ShowBox(parent, QMessageBox::NoIcon, text);
}

void QtDialogs::ErrorBox(QWidget* parent, const QString& text)
{
    ShowBox(parent, QMessageBox::Critical, text);
}

std::optional<QString> QtDialogs::SaveFileName(QWidget* parent, const QString& fileName, const QString& filter)
{
    // Qt's own dialog: it behaves the same on every desktop (and without one).
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file is accepted without a question here, so a caller that wants one must ask
    // it.
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(filter);
    const QFileInfo preset(fileName);  // a bare name lies in the current directory
    dialog.setDirectory(preset.absolutePath());
    dialog.selectFile(preset.fileName());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Cancelling and an empty selection both return nothing, so first() is never called on an
    // empty list.
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

void QtDialogs::ExecModal(QDialog* dialog)
{
    dialog->exec();
}
