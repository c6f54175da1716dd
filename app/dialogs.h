// Every modal box and dialog the windows show goes through this interface, so
// tests can answer them. The program uses QtDialogs.
#pragma once

#include <optional>

#include <QString>

class QDialog;
class QWidget;

// The application title: caption of the main window and of every box.
inline const QString kAppTitle = QStringLiteral("Кварнис");

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Caption kAppTitle, no icon, one OK button.
    virtual void MessageBox(QWidget* parent, const QString& text) = 0;
    // Caption kAppTitle, stop icon, one OK button.
    virtual void ErrorBox(QWidget* parent, const QString& text) = 0;
    // A save dialog preset to `fileName` (opened in its folder; a bare name lies
    // in the current directory) with one filter entry; no overwrite
    // question, no default suffix. The full path of the confirmed file, or
    // nothing when the user cancels.
    virtual std::optional<QString> SaveFileName(QWidget* parent, const QString& fileName, const QString& filter) = 0;
    // Shows `dialog` modally and returns when it closes.
    virtual void ExecModal(QDialog* dialog) = 0;
};

// The text a box shows: a message of more than kBoxTextLimit characters (a
// conversion error quoting a pasted text of a million characters, say) keeps
// its beginning and its end around an ellipsis, so the box stays readable and
// opens at once.
inline constexpr qsizetype kBoxTextLimit = 2000;
QString BoxText(const QString& text);

class QtDialogs final : public Dialogs {
public:
    void MessageBox(QWidget* parent, const QString& text) override;
    void ErrorBox(QWidget* parent, const QString& text) override;
    std::optional<QString> SaveFileName(QWidget* parent, const QString& fileName, const QString& filter) override;
    void ExecModal(QDialog* dialog) override;
};
