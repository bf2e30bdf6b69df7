// No C++ exception crosses an export: out of memory counts as E_OUTOFMEMORY, anything else
// as E_FAIL, and the export answers its family's failure value.
#pragma once

#include "core/com.h"

#include <new>

namespace korvo {

template <typename Result, typename Body>
Result Guarded(Result failure, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// For the one export that answers a raw HRESULT.
template <typename Body>
HRESULT GuardedHresult(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace korvo
