// Exit codes of kvcapture and of every sub-command: scripts tell a refused request from a
// board or file that did not allow what was asked.
#pragma once

namespace kvcapture {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;      // the boards or files did not allow it
inline constexpr int kExitBadRequest = 2;  // the command line asked for something that is not there

}  // namespace kvcapture
