// The board's buffer operations: the buffer objects live on this board, so they carry its
// instance identifier and use its command channel and kernel channel.
#include "board/dm642.h"
#include "board/dm642_buffers.h"

namespace korvo {

HRESULT CDM642::AllocFlatBuffer(uint32_t physical, uint32_t length, IUnknown **buffer) {
    return AllocFlatBufferOn(*this, instance_, physical, length, buffer);
}

HRESULT CDM642::AllocPagedBuffer(void *buffer, uint32_t length, IUnknown **result) {
    if (!buffer || !result) return E_POINTER;
    if (!channel_) return E_FAIL;
    return AllocPagedBufferOn(*this, *channel_, instance_, buffer, length, result);
}

HRESULT CDM642::AllocPageTable(uint32_t size, IPageTable **table) {
    return AllocPageTableOn(*this, instance_, size, table);
}

}  // namespace korvo
