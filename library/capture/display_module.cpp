/*
 * Loads the DirectDraw module once and looks up the entries the display destinations call. Callers
 * get the table, or null when the module or any entry is missing.
 */
#include "capture/display_module.h"

#include "core/debug_print.h"
#include "platform/dynamic_library.h"

namespace korvo {
namespace {

constexpr const char *kModuleName = "ddraw.dll";

// Fills `function` with the named symbol, printing a line when it is absent.
template <typename Function>
bool Find(const platform::DynamicLibrary &module, const char *name, Function &function) {
    function = reinterpret_cast<Function>(module.Symbol(name));
    if (!function) DebugPrint("%s has no entry %s\n", kModuleName, name);
    return function != nullptr;
}

const DisplayModule *Load() {
    // Kept loaded for good, not closed even at exit: its surfaces, windows and threads may
    // outlive anything of ours.
    static platform::DynamicLibrary *const module = platform::DynamicLibrary::Load(kModuleName).release();
    if (!module) {
        DebugPrint("%s (%s) not found\n", kModuleName, platform::DynamicLibrary::FileName(kModuleName).c_str());
        return nullptr;
    }
    static DisplayModule entries{};
    // The lookups stop at the first missing name, and null is returned instead of the table.
    if (!Find(*module, "DirectDrawCreateEx", entries.directDrawCreateEx) || !Find(*module, "GetDC", entries.getDC) ||
        !Find(*module, "ReleaseDC", entries.releaseDC) || !Find(*module, "GetClientRect", entries.getClientRect) ||
        !Find(*module, "IsWindow", entries.isWindow) ||
        !Find(*module, "SetStretchBltMode", entries.setStretchBltMode) ||
        !Find(*module, "StretchDIBits", entries.stretchDIBits))
        return nullptr;
    return &entries;
}

}  // namespace

const DisplayModule *LoadDisplayModule() {
    // A function-local static, so Load runs once even with concurrent callers. Its result, null
    // included, is kept for the life of the process.
    static const DisplayModule *module = Load();
    return module;
}

}  // namespace korvo
