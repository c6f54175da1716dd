/*
 * Takes one file from memory check to confirmation, stopping at the first step that does not
 * succeed. Both guarded steps go through RunShowingFailure, whose false result becomes Failed,
 * while closing the dialog gives Cancelled.
 */
#include "app/save_flow.h"

#include <exception>

#include <QDir>
#include <QFileInfo>

#include "app/busy_cursor.h"
#include "app/dialogs.h"
#include "app/failure_box.h"
#include "app/file_names.h"
#include "app/save_folder.h"
#include "calc/errors.h"
#include "command/command.h"
#include "output/save.h"

SaveOutcome SaveThroughDialog(QWidget* parent, Dialogs& dialogs, const SavedFile& file)
{
    if (!RunShowingFailure(parent, dialogs, [&] { kv::RequireMemory(file.sizeBound + kSaveDialogMemory); }))
        return SaveOutcome::Failed;
    const std::optional<QString> path =
        dialogs.SaveFileName(parent, SaveDialogStartPath(file.defaultName), file.filter);
    if (!path)
        return SaveOutcome::Cancelled;
    // Like the platform's own dialog, a confirmed dialog leaves the current
    // directory at the chosen file's folder: replacement names land there.
    QDir::setCurrent(QFileInfo(*path).absolutePath());
    std::string written;
    // The contents are built inside the guarded step too, so a failure in file.bytes() also ends
    // as Failed.
    const bool saved = RunShowingFailure(parent, dialogs, [&] {
        BusyCursor busy;
        written = kv::SaveNeverOverwrite(ToFsName(*path), file.extension, file.bytes());
    });
    if (!saved)
        return SaveOutcome::Failed;
    // The written name may differ from the chosen one; a bare one resolves against the directory
    // set above.
    RememberSavedFile(FromFsName(written));
    dialogs.MessageBox(parent, QStringLiteral("Файл сохранён в ") + FromFsName(written));
    return SaveOutcome::Saved;
}
