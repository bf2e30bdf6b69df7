// Where the board endpoints live: the runtime directory shared by the library and the emulator,
// and whether it can be trusted with them.
#pragma once

#include <optional>
#include <string>

namespace korvo::base {

// $KORVO_RUNTIME_DIR, else $XDG_RUNTIME_DIR/korvo, else /tmp/korvo-<uid>.
std::string RuntimeDirectory();

// The path of an endpoint (a socket name such as "dm642-0") in the runtime directory.
std::string EndpointPath(const std::string &name);

// Why `directory` cannot be trusted to hold the boards' endpoints, as a sentence naming it
// ("the runtime directory /tmp/korvo-1000 is writable by group or others (mode 0777)"); nothing
// when it can. It is trusted when it is a directory itself (not a symbolic link), belongs to
// this user or to root, and nobody else may write into it: whoever can write there can put
// endpoints of their own in place of the emulator's, or links that make the emulator write
// where they point. The emulator checks before it uses the directory, the library before it
// connects.
std::optional<std::string> RuntimeDirectoryRefusal(const std::string &directory);

}  // namespace korvo::base
