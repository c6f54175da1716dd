// The prompt window: offers to save the model text as an MMANA .maa file.
#pragma once

#include <QDialog>

#include "calc/state.h"

class Dialogs;
class QLabel;
class QPushButton;

class TForm2 final : public QDialog {
    Q_OBJECT
public:
    TForm2(const kv::DesignState& state, Dialogs& dialogs, QWidget* parent = nullptr);

public slots:
    void Button1Click();  // "Да"
    void Button2Click();  // "Нет"

private:
    const kv::DesignState& state_;
    Dialogs& dialogs_;
    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};
