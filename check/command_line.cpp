#include "check/command_line.h"

#include <array>

namespace {

struct InputOption {
    const char* name;
    std::string kvnec::Inputs::*field;
};

// In the window's order.
const std::array<InputOption, 6> kOptions = {{
    {"--radius", &kvnec::Inputs::radius},
    {"--rin", &kvnec::Inputs::inputResistance},
    {"--gain", &kvnec::Inputs::gain},
    {"--lambda-min", &kvnec::Inputs::lambdaMin},
    {"--lambda-max", &kvnec::Inputs::lambdaMax},
    {"--tube", &kvnec::Inputs::tubeDiameter},
}};

}  // namespace

CheckStart ParseCheckArguments(const QStringList& arguments)
{
    CheckStart start;
    std::array<bool, kOptions.size()> given{};
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg.startsWith(QLatin1String("--"))) {
            // "--name value" or "--name=value".
            QString name = arg, value;
            bool hasValue = false;
            if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 0) {
                name = arg.left(eq);
                value = arg.mid(eq + 1);
                hasValue = true;
            }
            std::size_t k = 0;
            while (k < kOptions.size() && name != QLatin1String(kOptions[k].name))
                ++k;
            if (k == kOptions.size()) {
                start.error = QStringLiteral("Неизвестный параметр %1").arg(name);
                return start;
            }
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    start.error = QStringLiteral("Параметру %1 не хватает значения").arg(name);
                    return start;
                }
                value = arguments[++i];
            }
            start.inputs.*kOptions[k].field = value.toStdString();
            given[k] = true;
        } else if (start.maaFile.isEmpty()) {
            start.maaFile = arg;
        } else {
            start.error = QStringLiteral("Лишний аргумент %1").arg(arg);
            return start;
        }
    }
    int count = 0;
    for (bool g : given)
        count += g ? 1 : 0;
    if (count > 0 && count < static_cast<int>(kOptions.size())) {
        start.error = QStringLiteral("Нужны все шесть параметров: --radius, --rin, --gain, --lambda-min, "
                                     "--lambda-max, --tube");
        return start;
    }
    if (count > 0 && !start.maaFile.isEmpty()) {
        start.error = QStringLiteral("Укажите либо файл модели, либо шесть параметров");
        return start;
    }
    start.hasInputs = count > 0;
    return start;
}
