#include "capture/pipe_payloads.h"

#include "core/handle_manager.h"
#include "driver/device_memory.h"

#include <algorithm>
#include <cstring>

namespace korvo {
namespace {

// The bus address of the device memory block behind `handle`; handle 0 is address 0.
HRESULT BusAddressOf(KvHandle handle, uint32_t *address) {
    *address = 0;
    if (handle == 0) return S_OK;
    auto block = InterfaceFromHandle<IDeviceMemory>(handle, IID_IDeviceMemory);
    if (!block) return E_FAIL;
    return block->GetPhysicalAddress(address, nullptr);
}

// Each plane's rectangle and the bus address of its first sample. The chroma planes are
// half as wide as the luma plane, as high, and follow it (plane 1 after H luma lines,
// plane 2 after H lines of plane 1).
wire::RegionPipePayload RegionOfPlanes(const wire::RegionPipeRequest &r, uint32_t base) {
    const uint32_t pitch = r.pitch, lines = r.planeHeight, x = r.left, y = r.top;
    const uint32_t width = r.right - x, height = r.bottom - y;
    const uint32_t chromaStart = base + pitch * lines;
    wire::RegionPipePayload out{};
    out.planes = 3;
    for (int plane = 0; plane < 3; ++plane) {
        const bool chroma = plane > 0;
        out.left[plane] = uint16_t(chroma ? x / 2 : x);
        out.top[plane] = uint16_t(y);
        out.height[plane] = uint16_t(height);
        out.width[plane] = uint16_t(chroma ? width / 2 : width);
        out.pitch[plane] = chroma ? pitch / 2 : pitch;
    }
    out.address[0] = base + pitch * y + x;
    out.address[1] = chromaStart + pitch * y / 2 + x / 2;
    out.address[2] = chromaStart + lines * (pitch / 2) + pitch * y / 2 + x / 2;
    return out;
}

}  // namespace

HRESULT ConvertPipePayload(uint32_t code, std::span<const uint8_t> payload, uint8_t (&area)[wire::kPipePayloadMax]) {
    const size_t given = std::min(payload.size(), sizeof area);
    if (code == wire::kPipeCodeRegion) {
        wire::RegionPipeRequest request{};
        if (given < sizeof request) return E_FAIL;
        std::memcpy(&request, payload.data(), sizeof request);
        uint32_t base = 0;
        if (request.format != wire::kRegionPipeFormat || request.memory == 0 ||
            Failed(BusAddressOf(request.memory, &base)))
            return E_FAIL;
        const wire::RegionPipePayload region = RegionOfPlanes(request, base);
        std::memcpy(area, &region, sizeof region);
        return S_OK;
    }
    std::copy_n(payload.data(), given, area);
    if (code == wire::kPipeCode12) {
        // Words 0 to 2 as given, the block's bus address in word 3, nothing after it.
        uint32_t words[4];
        std::memcpy(words, area, sizeof words);
        std::fill(std::begin(area), std::end(area), uint8_t(0));
        if (HRESULT hr = BusAddressOf(words[3], &words[3]); Failed(hr)) return hr;
        std::memcpy(area, words, sizeof words);
    }
    return S_OK;
}

}  // namespace korvo
