/*
 * Loads the codec plugin libraries once and then asks each in turn to create a pipe object.
 */
#include "capture/codec_plugins.h"

namespace korvo {
namespace {

const char *const kPluginNames[] = {"kvcodec.dll"};

}  // namespace

CodecPlugins::CodecPlugins() {
    for (const char *name : kPluginNames) {
        auto module = platform::DynamicLibrary::Load(name, platform::DynamicLibrary::LookFirst::kOnSearchPath);
        if (!module) continue;
        // Only modules that export kvCreateObject are kept, together with that entry point.
        auto create = reinterpret_cast<KvCreateObjectFn>(module->Symbol("kvCreateObject"));
        if (!create) continue;  // the module is unloaded as it goes
        plugins_.push_back({std::move(module), create});
    }
}

HRESULT CodecPlugins::CreateObject(KvHandle device, const GUID &pipe, IUnknown **object) const {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (const Plugin &plugin : plugins_) {
        IUnknown *made = nullptr;
        // A plugin that succeeds without making an object is passed over; the first object made
        // wins, and if none is made the call gives E_NOTIMPL with `*object` null.
        if (Succeeded(plugin.create(device, &pipe, &made)) && made) {
            *object = made;
            return S_OK;
        }
    }
    return E_NOTIMPL;
}

}  // namespace korvo
