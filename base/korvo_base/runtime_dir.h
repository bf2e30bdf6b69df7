// Where the board endpoints live: the runtime directory shared by the library and the emulator.
#pragma once

#include <string>

namespace korvo::base {

// $KORVO_RUNTIME_DIR, else $XDG_RUNTIME_DIR/korvo, else /tmp/korvo-<uid>.
std::string RuntimeDirectory();

// The path of an endpoint (a socket name such as "dm642-0") in the runtime directory.
std::string EndpointPath(const std::string &name);

}  // namespace korvo::base
