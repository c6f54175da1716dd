/*
 * Turns a calculation's inputs into command-line options and starts the check program as a
 * separate process, reporting trouble by exception.
 */
#include "app/check_launcher.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "command/check_arguments.h"

QStringList CheckArguments(const kv::DesignInputs& inputs)
{
    QStringList arguments;
    for (const std::string& argument : kv::CheckArguments(inputs))
        arguments << QString::fromStdString(argument);
    return arguments;
}

QString CheckProgramPath()
{
    // The relative path is resolved from the executable's folder, so the current directory does
    // not matter; cleanPath folds any ".." parts.
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(KV_CHECK_FROM_APP)));
}

void ProcessCheckLauncher::Start(const QStringList& arguments)
{
    const QString program = CheckProgramPath();
    const QFileInfo info(program);
    // Tested first so that a missing program gives a message with its full path.
    if (!info.isFile() || !info.isExecutable())
        throw std::runtime_error("Программа " + std::string(kv::kCheckProgramName) +
            " не найдена: " + QDir::toNativeSeparators(program).toStdString());
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The detached process outlives this local QProcess.
    if (!process.startDetached())
        throw std::runtime_error(
            "Не удалось запустить " + program.toStdString() + ": " + process.errorString().toStdString());
}
