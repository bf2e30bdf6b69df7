#include <korvo_base/runtime_dir.h>
#include <korvo_wire/endpoint.h>

#include <unistd.h>

#include <cstdlib>

namespace korvo::base {

std::string RuntimeDirectory() {
    if (const char *dir = std::getenv(wire::kRuntimeDirVariable); dir && *dir) return dir;
    if (const char *xdg = std::getenv(wire::kXdgRuntimeDirVariable); xdg && *xdg) return std::string(xdg) + "/korvo";
    return "/tmp/korvo-" + std::to_string(getuid());
}

std::string EndpointPath(const std::string &name) { return RuntimeDirectory() + "/" + name; }

}  // namespace korvo::base
