// The user's folders that the system's shell names.
#pragma once

#include <string>

namespace korvo::platform {

// Where applications keep their per-user data: $XDG_CONFIG_HOME, else ~/.config.
std::string ApplicationDataDirectory();

// The user's home: $HOME, else the password database's entry. Empty when neither knows.
std::string UserProfileDirectory();

}  // namespace korvo::platform
