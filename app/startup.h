// Start-up of the program: Qt's Russian translations, the main window (whose
// creation loads the design table), the hidden prompt window, the message
// loop until the main window is closed.
#pragma once

#include <functional>

class QApplication;
class TForm1;

// Runs the program on `app`. `onCreated`, when given, is called once both
// windows exist and the main window is shown (the start-up benchmark uses it).
int RunProgram(QApplication& app, const std::function<void(TForm1&)>& onCreated = {});
