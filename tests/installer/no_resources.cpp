// The resource table of kvinstaller64_without_resources: the same program built without
// the raw data resource, so a run with no library on the search path has none to extract.

#include "raw_resource.h"

namespace korvo::installer {

std::span<const std::byte> RawDataResource(int) { return {}; }

}  // namespace korvo::installer
