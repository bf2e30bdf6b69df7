#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

namespace korvo::platform {
namespace {

// The folder of the object that holds this code (libkorvo.so, or a program the library's
// objects are linked into), with its final '/'; empty when the loader cannot say.
std::string OwnFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&OwnFolder), &info) == 0 || !info.dli_fname) return {};
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string DynamicLibrary::FileName(const std::string &nameOrPath) {
    if (nameOrPath.find('/') != std::string::npos || nameOrPath.ends_with(".so") ||
        nameOrPath.find(".so.") != std::string::npos)
        return nameOrPath;
    return "lib" + nameOrPath.substr(0, nameOrPath.rfind('.')) + ".so";
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const std::string &nameOrPath, LookFirst first) {
    const std::string file = FileName(nameOrPath);
    std::vector<std::string> tries = {file};
    // A module of ours sits beside the library. Looked for there by its full path, since a
    // loader that stands between (a sanitizer's, for one) hides the library's run path.
    if (file.find('/') == std::string::npos)
        if (std::string beside = OwnFolder() + file;
            beside.find('/') != std::string::npos && access(beside.c_str(), F_OK) == 0)
            tries.insert(first == LookFirst::kBesideLibrary ? tries.begin() : tries.end(), beside);
    for (const std::string &name : tries)
        if (void *handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL))
            return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
    return nullptr;
}

DynamicLibrary::~DynamicLibrary() { dlclose(handle_); }

void *DynamicLibrary::Symbol(const char *name) const { return dlsym(handle_, name); }

}  // namespace korvo::platform
