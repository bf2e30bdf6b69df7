#include "raw_resource.h"

#include "build_flavour.h"

extern "C" const std::byte kv_embedded_library_begin[];
extern "C" const std::byte kv_embedded_library_end[];

namespace korvo::installer {

// Each build carries the one library resource it uses.
std::span<const std::byte> raw_data_resource(int id)
{
    if (id != kLibraryResource)
        return {};
    return {kv_embedded_library_begin, kv_embedded_library_end};
}

} // namespace korvo::installer
