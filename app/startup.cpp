/*
 * Sets the application's identity and translations, then builds both windows and runs the event
 * loop until it ends.
 */
#include "app/startup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/Unit1.h"
#include "app/Unit2.h"

int RunProgram(QApplication& app, const std::function<void(TForm1&)>& onCreated)
{
    QApplication::setApplicationName(QStringLiteral("kvarnis"));
    QGuiApplication::setDesktopFileName(QStringLiteral(KV_APP_ID));

    // The interface is Russian: so are Qt's own dialogs and buttons.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    TForm1 Form1(std::make_unique<QtDialogs>());
    // Form2 is built from Form1's state and dialog host, so Form1 must come first; as locals they
    // are destroyed in reverse, Form2 before Form1.
    TForm2 Form2(Form1.State(), Form1.DialogHost(), &Form1);
    Form1.SetPromptWindow(&Form2);
    Form1.show();
    if (onCreated)
        onCreated(Form1);
    return app.exec();
}
