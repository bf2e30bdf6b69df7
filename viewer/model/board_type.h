// The board families the viewer tells apart, from the class identifier kvEnumDevices reports,
// and the name string of each class.
#pragma once

#include "resource_string.h"

#include <korvo/korvo.h>

namespace korvo::viewer {

// The numbers are the board types other parts of the viewer index by.
enum class BoardType { kAlder = 0, kBirch = 1, kCedar = 2 };

// Any class the viewer does not know is treated as an Alder, the analog default.
BoardType BoardTypeOf(const GUID &classIdentifier);

// The class's name string ("Alder", "Birch", "Cedar"); null for any other class.
const ResourceString *ClassName(const GUID &classIdentifier);

}  // namespace korvo::viewer
