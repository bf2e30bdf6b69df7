// Where the configuration file is when the viewer is given none: the file the library opens
// for a null path, so that the viewer and the board models read the same settings.
#pragma once

#include <string>

namespace korvo::viewer {

// "kvconfig.kvx" in "korvo" below the user's application-data folder ($XDG_CONFIG_HOME, else
// ~/.config), both folders made when missing; /etc/korvo/kvconfig.kvx for a user without one.
std::u16string DefaultConfigFilePath();

}  // namespace korvo::viewer
