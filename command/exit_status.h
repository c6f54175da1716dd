// The exit statuses of the command-line programs, kvarnis-nec and
// kvarnis-check, one convention for both:
//   0  done (kvarnis-nec: the criteria are met; --help and --version)
//   1  an error: a design refused, a file unreadable, a solver run failed
//   2  bad usage: an unknown option, a missing or malformed value, too many
//      or too few arguments; said on standard error, before any work or window
//   3  kvarnis-nec: the criteria are not met
#pragma once

namespace kv {

inline constexpr int kExitDone = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotMet = 3;

}  // namespace kv
