#include "capture/image_copy.h"

#include <algorithm>
#include <cstring>

namespace korvo {

HRESULT CopyImageOut(const wire::DestDescriptor &d, uint32_t *size, void *buffer) {
    if (!size) return E_POINTER;
    const wire::BufferRecord &image = d.buffers[0];
    const auto *host = reinterpret_cast<const uint8_t *>(uintptr_t(image.hostAddress));
    if (!host) return E_FAIL;

    if (d.colorLayout == wire::kLayoutByteStream) {
        uint32_t stored = 0;
        std::memcpy(&stored, host, sizeof stored);
        // The length comes from the board; it must lie inside the buffer.
        if (image.size != 0 &&
            (image.size < wire::kByteStreamDataOffset || stored > image.size - wire::kByteStreamDataOffset))
            return E_FAIL;
        if (!buffer || *size < stored) {
            *size = stored;
            return E_OUTOFMEMORY;
        }
        std::memcpy(buffer, host + wire::kByteStreamDataOffset, stored);
        *size = stored;
        return S_OK;
    }

    if (image.width < 0 || image.height < 0) {
        const uint32_t count = buffer ? std::min(*size, image.size) : image.size;
        if (buffer) std::memcpy(buffer, host, count);
        *size = count;
        return S_OK;
    }

    const uint64_t lineBytes = uint64_t(uint32_t(image.width)) * ((d.bitsPerPixel + 7) / 8);
    const uint64_t imageBytes = lineBytes * uint32_t(image.height);
    if (imageBytes > UINT32_MAX) return E_FAIL;
    if (!buffer || *size < imageBytes) {
        *size = uint32_t(imageBytes);
        return E_OUTOFMEMORY;
    }
    // Lines lie a 4-byte-aligned pitch apart. A memory destination's lines follow each other
    // (one piece); a display surface's pitch is the surface's, wider than the picture.
    const uint64_t stride = (uint64_t(image.pitch) + 3) & ~uint64_t(3);
    const bool whole = image.pitch % 4 == 0 && image.pitch == lineBytes;
    const uint64_t readBytes =
        whole || image.height == 0 ? imageBytes : stride * (uint32_t(image.height) - 1) + lineBytes;
    if (image.size != 0 && readBytes > image.size) return E_FAIL;  // never past the buffer the board was given
    auto *out = static_cast<uint8_t *>(buffer);
    if (whole) {
        std::memcpy(out, host, imageBytes);
    } else {
        for (uint32_t y = 0; y < uint32_t(image.height); ++y)
            std::memcpy(out + y * lineBytes, host + y * stride, lineBytes);
    }
    *size = uint32_t(imageBytes);
    return S_OK;
}

}  // namespace korvo
