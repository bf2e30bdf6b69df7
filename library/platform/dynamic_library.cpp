#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace korvo::platform {

std::string DynamicLibrary::FileName(const std::string &nameOrPath) {
    if (nameOrPath.find('/') != std::string::npos || nameOrPath.ends_with(".so") ||
        nameOrPath.find(".so.") != std::string::npos)
        return nameOrPath;
    return "lib" + nameOrPath.substr(0, nameOrPath.rfind('.')) + ".so";
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const std::string &nameOrPath) {
    void *handle = dlopen(FileName(nameOrPath).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { dlclose(handle_); }

void *DynamicLibrary::Symbol(const char *name) const { return dlsym(handle_, name); }

}  // namespace korvo::platform
