// Handing the FPGA and auxiliary images to the DSP program, which does the configuring.
#include "board/dm642.h"
#include "core/debug_print.h"
#include "core/handle_manager.h"
#include "driver/device_memory.h"
#include "platform/resources.h"

#include <korvo_wire/mailbox.h>

#include <cstring>
#include <new>
#include <numeric>
#include <vector>

namespace korvo {
namespace {

constexpr uint32_t kProgramTimeoutMs = 5000;
constexpr uint32_t kAuxiliaryTimeoutMs = 1000;

}  // namespace

HRESULT CDM642::ProgramFirmware() {
    // The array has one slot for each FPGA resource entry of a variant, which is the most that can
    // be present.
    std::span<const uint8_t> parts[std::size(wire::VariantFacts{}.fpga)];
    size_t count = 0;
    for (int resource : Variant().fpga) {
        if (!resource) continue;
        parts[count] = platform::FindResource(resource);
        // An entry names a resource that must exist, so an empty lookup fails the whole
        // programming.
        if (parts[count++].empty()) return E_FAIL;
    }
    if (count == 0) return S_OK;  // this board takes no FPGA image
    if (count == 1) return ProgramFpgaImage(parts[0]);
    // A dual-part image goes to the FPGA in one piece.
    std::vector<uint8_t> joined;
    // Reserving the full length up front turns an allocation failure into E_FAIL. It also means
    // the inserts below do not reallocate.
    try {
        size_t length = 0;
        for (size_t i = 0; i < count; ++i) length += parts[i].size();
        joined.reserve(length);
    } catch (const std::bad_alloc &) {
        return E_FAIL;
    }
    for (size_t i = 0; i < count; ++i) joined.insert(joined.end(), parts[i].begin(), parts[i].end());
    return ProgramFpgaImage(joined);
}

HRESULT CDM642::ProgramFpgaImage(std::span<const uint8_t> image) {
    const auto length = uint32_t(image.size());
    DeviceMemoryManager &memory = DeviceMemory();
    memory.LoadBlocks();
    // The DSP reads the image from host memory by bus address: stage it in device memory.
    KvHandle block = memory.AllocateBlock((length + 3) & ~3u);
    if (!block) return E_FAIL;
    uint32_t physical = 0;
    {
        auto staging = InterfaceFromHandle<IDeviceMemory>(block, IID_IDeviceMemory);
        void *user = nullptr;
        if (!staging || Failed(staging->Lock(&user))) {
            memory.FreeAllocation(block);
            return E_FAIL;
        }
        // The padding bytes after the image are zero.
        std::memset(user, 0, (length + 3) & ~3u);
        std::memcpy(user, image.data(), length);
        // The byte sum is only printed, and the DSP is not sent it.
        uint32_t checksum = std::accumulate(image.begin(), image.end(), 0u);
        DebugPrint("FPGA checksum %08x (size %d)\n", checksum, int(length));
        staging->Unlock();
        staging->GetPhysicalAddress(&physical, nullptr);
    }
    const uint32_t parameters[2] = {physical, length};
    uint32_t status = 0;
    HRESULT hr =
        SendCommandResult(wire::CMD_PROGRAM_FPGA, parameters, sizeof parameters, kProgramTimeoutMs, 0, &status);
    // The staging block is freed once the command has returned, whether or not it succeeded.
    memory.FreeAllocation(block);
    return Failed(hr) || int32_t(status) < 0 ? E_FAIL : S_OK;
}

HRESULT CDM642::LoadAuxiliaryImages(uint32_t allocateCommand) {
    for (const auto &[resource, slot] : Variant().auxiliary) {
        if (!resource) continue;
        std::span<const uint8_t> image = platform::FindResource(resource);
        if (image.empty()) return E_FAIL;
        // The DSP is asked for room for the image in the given slot, and the other six words stay
        // zero.
        uint32_t parameters[8] = {uint32_t(image.size()), slot};
        uint32_t address = 0;
        if (HRESULT hr =
                SendCommandResult(allocateCommand, parameters, sizeof parameters, kAuxiliaryTimeoutMs, 0, &address);
            Failed(hr))
            return hr;
        // The image is copied to the address the DSP returned.
        if (HRESULT hr = WriteMemory(address, image.data(), uint32_t(image.size())); Failed(hr)) return hr;
    }
    return S_OK;
}

}  // namespace korvo
