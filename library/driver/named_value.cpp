#include "driver/named_value.h"

#include <korvo_wire/requests.h>

#include <cstring>
#include <new>
#include <string_view>

namespace korvo {

HRESULT BuildNamedValueRecord(const char16_t *name, uint32_t type, uint32_t dataSize, std::vector<uint8_t> &record) {
    if (!name) return E_POINTER;
    std::u16string_view text(name);
    if (text.size() >= wire::kValueNameCharacters) return E_INVALIDARG;
    try {
        record.assign(wire::kValueRecordHeader + size_t(dataSize), 0);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(record.data(), text.data(), text.size() * sizeof(char16_t));
    std::memcpy(record.data() + wire::kValueRecordHeader - 4, &type, 4);
    return S_OK;
}

}  // namespace korvo
