// Кварнис: start-up. The main window, then the hidden prompt window, then the
// message loop until the main window is closed.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/Unit1.h"
#include "app/Unit2.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvarnis"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kvarnis"));

    // The interface is Russian: so are Qt's own dialogs and buttons.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    TForm1 Form1(std::make_unique<QtDialogs>());
    TForm2 Form2(Form1.State(), Form1.DialogHost(), &Form1);
    Form1.SetPromptWindow(&Form2);
    Form1.show();
    return app.exec();
}
