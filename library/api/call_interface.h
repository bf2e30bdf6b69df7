// The shape of most exports: resolve a handle to one interface of its object, call it, and
// answer 0, or -1 when the handle does not resolve or the call fails.
#pragma once

#include "core/handle_manager.h"

namespace korvo {

template <typename Interface, typename Call>
int CallInterface(KvHandle handle, const GUID &iid, Call call) {
    auto object = InterfaceFromHandle<Interface>(handle, iid);
    if (!object) return -1;
    return Failed(call(*object)) ? -1 : 0;
}

}  // namespace korvo
