// The boxes and file dialogs of the check window, behind one interface so
// that the window tests answer them.
#pragma once

#include <optional>

#include <QString>

class QWidget;

class CheckDialogs {
public:
    virtual ~CheckDialogs() = default;
    // A file to open, or nothing when the user cancels.
    virtual std::optional<QString> OpenFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    // A file to write (the dialog asks before replacing one), or nothing.
    virtual std::optional<QString> SaveFileName(
        QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) = 0;
    // A failure, with a stop icon.
    virtual void ErrorBox(QWidget* parent, const QString& text) = 0;
};

class QtCheckDialogs final : public CheckDialogs {
public:
    std::optional<QString> OpenFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    std::optional<QString> SaveFileName(
        QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) override;
    void ErrorBox(QWidget* parent, const QString& text) override;
};
