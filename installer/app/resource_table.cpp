// The installer's resource table: the embedded driver-install library, under the number
// the build looks for.

#include "build_flavour.h"
#include "raw_resource.h"

extern "C" const std::byte kEmbeddedLibraryBegin[];
extern "C" const std::byte kEmbeddedLibraryEnd[];

namespace korvo::installer {

// Each build carries the one library resource it uses.
std::span<const std::byte> RawDataResource(int id) {
    if (id != kLibraryResource) return {};
    return {kEmbeddedLibraryBegin, kEmbeddedLibraryEnd};
}

}  // namespace korvo::installer
