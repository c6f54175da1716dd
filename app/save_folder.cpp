#include "app/save_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The folder of the last file written in this run.
std::optional<QString>& LastSaveFolder()
{
    static std::optional<QString> folder;
    return folder;
}

// QStandardPaths names the documents folder whether or not it exists; a new
// account may not have one yet. Created on demand, else the home folder.
QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents))
        return documents;
    return QDir::homePath();
}

}  // namespace

QString SaveStartFolder(const std::optional<QString>& lastSaveFolder, const QString& workingFolder,
    bool workingFolderWritable, const QString& documentsFolder)
{
    if (lastSaveFolder)
        return *lastSaveFolder;
    return workingFolderWritable ? workingFolder : documentsFolder;
}

QString SaveDialogStartPath(const QString& fileName)
{
    std::optional<QString> last = LastSaveFolder();
    if (last && !QFileInfo(*last).isDir())
        last.reset();  // removed since: as if nothing had been saved
    const QString working = QDir::currentPath();
    const bool writable = QFileInfo(working).isWritable();
    const QString folder = SaveStartFolder(last, working, writable, writable ? QString() : DocumentsFolder());
    if (QDir(folder) == QDir::current())
        return fileName;
    return QDir(folder).filePath(fileName);
}

void RememberSavedFile(const QString& writtenName)
{
    LastSaveFolder() = QFileInfo(writtenName).absolutePath();
}
