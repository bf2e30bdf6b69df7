// The resource table of kvinstaller64_without_resources: the same program built without
// the raw data resource, so a run with no library on the search path has none to extract.

#include "raw_resource.h"

namespace korvo::installer {

std::span<const std::byte> raw_data_resource(int) { return {}; }

} // namespace korvo::installer
