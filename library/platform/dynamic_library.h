// Libraries loaded by name at run time.
#pragma once

#include <memory>
#include <string>

namespace korvo::platform {

class DynamicLibrary {
public:
    // Where a bare name is looked for first: beside the library (our own modules sit there),
    // or on the search path (a module delivered apart from the library, which the system's
    // library path may put in its place).
    enum class LookFirst { kBesideLibrary, kOnSearchPath };

    // A path (with a '/') is loaded as given. A bare module name is looked for the way the
    // system names it here: "name.dll" (or any other module extension, or none) is
    // "libname.so" on the library search path; a name already ending in ".so" or carrying a
    // ".so." version stays as it is. A bare name is looked for in both places, in the order
    // asked. Null when it cannot be loaded.
    static std::unique_ptr<DynamicLibrary> Load(const std::string &nameOrPath,
                                                LookFirst first = LookFirst::kBesideLibrary);

    // The file name that Load gives to the loader.
    static std::string FileName(const std::string &nameOrPath);

    DynamicLibrary(const DynamicLibrary &) = delete;
    DynamicLibrary &operator=(const DynamicLibrary &) = delete;
    ~DynamicLibrary();

    // Null when the library has no such symbol.
    void *Symbol(const char *name) const;

private:
    explicit DynamicLibrary(void *handle) : handle_(handle) {}

    void *handle_;
};

}  // namespace korvo::platform
