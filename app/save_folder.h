// Where the save dialogs start: the folder of the last save; before the first
// save the working folder when the user may write there, else the user's
// documents folder. An installed program runs in its own read-only folder (its
// design table lies there), so the working folder alone would not do.
#pragma once

#include <optional>

#include <QString>

// The folder a save dialog starts in, from the folder of the last save (none
// yet), the working folder and whether it is writable, and the documents folder.
QString SaveStartFolder(const std::optional<QString>& lastSaveFolder, const QString& workingFolder,
    bool workingFolderWritable, const QString& documentsFolder);

// What the windows pass to their save dialog: the preset file name in the
// folder the dialog starts in (a last save folder removed since counts as
// none); the bare name when that is the current directory, which is where the
// dialog opens a bare name.
QString SaveDialogStartPath(const QString& fileName);

// Records a file the program has just written (its full path, or a bare
// replacement name relative to the current directory): later dialogs start in
// its folder.
void RememberSavedFile(const QString& writtenName);
