// Any work of the windows that may fail (the start-up, a calculation, a
// save) runs through here, so that every failure reaches the user the same
// way: an error box with the failure's own text.
#pragma once

#include <functional>

class Dialogs;
class QWidget;

// Runs `work`; any failure is shown in an error box with its own text
// ("Out of memory." when memory ran out). False when it failed.
bool RunShowingFailure(QWidget* parent, Dialogs& dialogs, const std::function<void()>& work);
