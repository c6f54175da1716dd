#include "app/check_launcher.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Beside the running program (an installed or built set of programs keeps
// its own check program), else the first on PATH; empty when neither.
QString FindCheckProgram()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(kCheckProgram);
    const QFileInfo info(beside);
    if (info.isFile() && info.isExecutable())
        return beside;
    return QStandardPaths::findExecutable(kCheckProgram);
}

}  // namespace

QStringList CheckArguments(const kv::DesignInputs& inputs)
{
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    return {QStringLiteral("--radius"), text(inputs.radius), QStringLiteral("--rin"), text(inputs.inputResistance),
        QStringLiteral("--gain"), text(inputs.gain), QStringLiteral("--lambda-min"), text(inputs.lambdaMin),
        QStringLiteral("--lambda-max"), text(inputs.lambdaMax), QStringLiteral("--tube"), text(inputs.tubeDiameter)};
}

void ProcessCheckLauncher::Start(const QStringList& arguments)
{
    const QString program = FindCheckProgram();
    if (program.isEmpty())
        throw std::runtime_error(
            "Программа " + kCheckProgram.toStdString() + " не найдена ни рядом с Кварнисом, ни в PATH");
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!process.startDetached())
        throw std::runtime_error(
            "Не удалось запустить " + program.toStdString() + ": " + process.errorString().toStdString());
}
