#include "board/eeprom.h"

#include "platform/clock.h"

#include <korvo_wire/dsp_space.h>

#include <sched.h>

namespace korvo {
namespace {

constexpr uint32_t kStatusTimeoutMs = 1000;

// Polls a register until `mask` is set; briefly spins first, since the EEPROM interface
// usually answers within microseconds.
HRESULT WaitForBit(IKernelInterface *channel, uint32_t address, uint32_t mask) {
    const uint32_t start = platform::TickCount();
    for (uint32_t round = 0;; ++round) {
        uint32_t value = 0;
        if (HRESULT hr = channel->ReadRegister(address, &value); Failed(hr)) return hr;
        if (value & mask) return S_OK;
        if (platform::TickCount() - start > kStatusTimeoutMs) return E_FAIL;
        if (round < 200)
            sched_yield();
        else
            platform::SleepMs(1);
    }
}

// The write-enable pattern for the EEPROM size code in bits 3 to 5 of the control register.
uint32_t WriteEnablePattern(uint32_t sizeCode) {
    switch (sizeCode) {
    case 1: return 48;
    case 2: return 384;
    case 3: return 192;
    case 4: return 768;
    default: return 0;
    }
}

}  // namespace

HRESULT ReadEepromWord(IKernelInterface *channel, uint32_t word, uint16_t *value) {
    using namespace wire::reg;
    if (!channel || !value) return E_POINTER;
    if (HRESULT hr = WaitForBit(channel, kPciStatus, kPciStatusEepromReady); Failed(hr)) return hr;
    if (HRESULT hr = channel->WriteRegister(kEepromAddress, word); Failed(hr)) return hr;
    if (HRESULT hr = channel->WriteRegister(kEepromControl, kEepromCommandRead); Failed(hr)) return hr;
    if (HRESULT hr = WaitForBit(channel, kEepromControl, kEepromDone); Failed(hr)) return hr;
    uint32_t data = 0;
    if (HRESULT hr = channel->ReadRegister(kEepromData, &data); Failed(hr)) return hr;
    *value = uint16_t(data);
    return S_OK;
}

HRESULT WriteEepromUpperWord(IKernelInterface *channel, uint32_t index, uint16_t value) {
    using namespace wire::reg;
    if (!channel) return E_POINTER;
    if (index >= wire::eeprom::kFirstWritableWord) return E_FAIL;
    if (HRESULT hr = WaitForBit(channel, kPciStatus, kPciStatusEepromReady); Failed(hr)) return hr;
    uint32_t control = 0;
    if (HRESULT hr = channel->ReadRegister(kEepromControl, &control); Failed(hr)) return hr;
    if (HRESULT hr = channel->WriteRegister(kEepromAddress, WriteEnablePattern((control >> 3) & 7)); Failed(hr))
        return hr;
    if (HRESULT hr = channel->WriteRegister(kEepromControl, 0); Failed(hr)) return hr;
    if (HRESULT hr = WaitForBit(channel, kEepromControl, kEepromDone); Failed(hr)) return hr;
    if (HRESULT hr = channel->WriteRegister(kEepromAddress, index + wire::eeprom::kFirstWritableWord); Failed(hr))
        return hr;
    if (HRESULT hr = channel->WriteRegister(kEepromData, value); Failed(hr)) return hr;
    if (HRESULT hr = channel->WriteRegister(kEepromControl, kEepromCommandWrite); Failed(hr)) return hr;
    return Failed(WaitForBit(channel, kEepromControl, kEepromDone)) ? E_FAIL : S_OK;
}

}  // namespace korvo
