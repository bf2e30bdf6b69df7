// The codec plug-ins: libraries delivered apart from this one that make pipe objects for
// GUIDs the boards do not run. The one plug-in name, "kvcodec.dll" (libkvcodec.so here), is
// looked for when the library is loaded, the way the system finds libraries (so that the
// library path can put another in its place), then beside this library. A module without
// the entry "kvCreateObject" is unloaded at once; no module means no plug-in.
#pragma once

#include "core/com.h"
#include "platform/dynamic_library.h"

#include <memory>
#include <vector>

namespace korvo {

class CodecPlugins {
public:
    // Loads the plug-ins; they are unloaded when the list goes.
    CodecPlugins();

    // Offers `pipe` to each plug-in in load order; the first that makes an object wins.
    // E_NOTIMPL when none does.
    HRESULT CreateObject(KvHandle device, const GUID &pipe, IUnknown **object) const;

private:
    struct Plugin {
        std::unique_ptr<platform::DynamicLibrary> module;
        KvCreateObjectFn create;
    };
    std::vector<Plugin> plugins_;
};

// The list of this process (exists from library load to unload).
const CodecPlugins &Codecs();

}  // namespace korvo
