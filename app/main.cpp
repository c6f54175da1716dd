// Кварнис: a calculator for log-periodic dipole antennas fed by a two-wire line.
#include <QApplication>

#include "app/startup.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return RunProgram(app);
}
