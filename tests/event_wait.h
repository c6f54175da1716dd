// The limit of a wait inside the window tests on an event that comes within
// a second on two quiet cores: a window exposed or made active, a stand-in
// started or stopped, a tooltip shown, a widget laid out. Far more than four
// times that, so that a machine busy with other work still passes; a wait
// that meets its event ends at once, so the figure costs nothing while the
// tests pass.
#pragma once

namespace kvtest {

inline constexpr int kEventWaitMs = 30000;

}  // namespace kvtest
