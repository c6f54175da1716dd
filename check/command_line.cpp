/*
 * Turns the argument list into one CheckStart: what the program is to do and, for an open window,
 * which model or values it begins with. Parser declares the options from kv::kCheckOptions, and
 * both the reading and the help text are made from it, so the two name the same options. Checks
 * run in a fixed order and the first that applies ends the reading: parse errors, help, version,
 * the number of files, then incomplete or mixed input.
 */
#include "check/command_line.h"

#include <vector>

#include <QCommandLineParser>

#include "command/check_arguments.h"

#ifndef KV_VERSION
// The build may define it instead, but as a string literal: CheckVersionText joins it to its
// neighbours by placing them side by side.
#define KV_VERSION ""
#endif

namespace {

// The size is passed along because a string_view need not end in a null; UTF-8 matters for texts
// such as "Rвх" in the option help.
QString Text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The parser with every option, as both the reading and the help use it.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Show the version and exit.")};
    // Parallel to kv::kCheckOptions: inputs[k] is the option for kCheckOptions[k], and
    // ParseCheckArguments relies on that.
    std::vector<QCommandLineOption> inputs;

    Parser()
    {
        // "-colour" is one unknown option, not six letters.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(QStringLiteral(
            "Checks a log-periodic dipole antenna of Кварнис with the NEC-2 solver nec2c in a window and draws its "
            "build sheet: the design of the six values of the main window (\",\" or \".\" as the decimal "
            "separator), or of a model the program saved. See kvarnis-check(1)."));
        parser.addOption(help);
        parser.addOption(version);
        for (const kv::CheckOption& option : kv::kCheckOptions) {
            // The value name makes the option take a value; without one it would be a plain
            // switch.
            inputs.emplace_back(Text(option.name), Text(option.help), Text(option.valueName));
            parser.addOption(inputs.back());
        }
        parser.addPositionalArgument(
            QStringLiteral("FILE.maa"), QStringLiteral("a model the program saved"), QStringLiteral("[FILE.maa]"));
    }
};

QString OptionName(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// An unknown option's name as it was typed: "-colour" or "--colour=red" for
// "colour".
QString AsTyped(const QString& name, const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        const QString bare = argument.section(QLatin1Char('='), 0, 0);
        // For "--colour=red", bare is "--colour" and dropping two characters leaves "colour"; for
        // "-colour" one is dropped. The first match wins.
        if (bare.startsWith(QLatin1Char('-')) &&
            QStringView(bare).mid(bare.startsWith(QLatin1String("--")) ? 2 : 1) == name)
            return bare;
    }
    return OptionName(name);
}

}  // namespace

CheckStart ParseCheckArguments(const QStringList& arguments)
{
    CheckStart start;
    const auto usageError = [&start](const QString& error) {
        start.action = CheckStart::Action::UsageError;
        start.error = error;
        return start;
    };
    Parser p;
    // parse() takes its first element for the program's name and skips it, so a name goes in
    // front; otherwise the first real argument would be lost.
    if (!p.parser.parse(QStringList{Text(kv::kCheckProgramName)} + arguments)) {
        const QStringList unknown = p.parser.unknownOptionNames();
        // No unknown names means another kind of error, such as an option without its value, which
        // Qt's own text describes.
        if (unknown.isEmpty())
            return usageError(p.parser.errorText());
        QStringList names;
        for (const QString& name : unknown)
            names << AsTyped(name, arguments);
        return usageError(QStringLiteral("unknown option %1").arg(names.join(QStringLiteral(", "))));
    }
    // Comes before the checks on the values, so "--help --radius 1" shows the help rather than a
    // complaint about five missing options.
    if (p.parser.isSet(p.help)) {
        start.action = CheckStart::Action::Help;
        return start;
    }
    if (p.parser.isSet(p.version)) {
        start.action = CheckStart::Action::Version;
        return start;
    }
    QStringList missing;
    for (std::size_t k = 0; k < kv::kCheckOptions.size(); ++k) {
        // The text is stored as typed, with no check that it is a number; an option given twice
        // yields its last value.
        if (p.parser.isSet(p.inputs[k]))
            start.inputs.*kv::kCheckOptions[k].field = p.parser.value(p.inputs[k]).toStdString();
        else
            missing << OptionName(Text(kv::kCheckOptions[k].name));
    }
    const QStringList files = p.parser.positionalArguments();
    if (files.size() > 1)
        return usageError(QStringLiteral("one model file at most, not %1").arg(files.join(QStringLiteral(", "))));
    // With --radius alone, five are missing and 5 < 6, so some were given and the next check
    // stops. With none given, six are missing and this is false.
    const bool someInputs = missing.size() < static_cast<qsizetype>(kv::kCheckOptions.size());
    if (someInputs && !missing.isEmpty())
        return usageError(QStringLiteral("all six values or none: %1 missing").arg(missing.join(QStringLiteral(", "))));
    if (someInputs && !files.isEmpty())
        return usageError(QStringLiteral("a model file or the six values, not both"));
    // Incomplete sets have returned by now, so "some" here means all six.
    start.hasInputs = someInputs;
    if (!files.isEmpty())
        start.maaFile = files.front();
    return start;
}

QString CheckHelpText()
{
    return Parser().parser.helpText();
}

QString CheckVersionText()
{
    return Text(kv::kCheckProgramName) + QStringLiteral(" " KV_VERSION "\n");
}
