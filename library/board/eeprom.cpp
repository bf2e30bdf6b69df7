#include "board/eeprom.h"

#include "board/poll.h"
#include "platform/named_mutex.h"

#include <korvo_wire/dsp_space.h>

#include <memory>

namespace korvo {
namespace {

constexpr uint32_t kStatusTimeoutMs = 1000;

// An EEPROM transfer is several register accesses on registers every process of the
// machine shares; two transfers at once would take each other's words. One at a time,
// machine-wide.
// The mutex is held only for the transfer, so that its name goes from the machine once no
// process transfers any more.
class EepromTransfer {
public:
    EepromTransfer() : mutex_(platform::NamedMutex::Create("DM642EepromMutex")) {
        if (mutex_) mutex_->Lock();
    }
    ~EepromTransfer() {
        if (mutex_) mutex_->Unlock();
    }

private:
    std::unique_ptr<platform::NamedMutex> mutex_;
};

// Polls a register until `mask` is set.
HRESULT WaitForBit(IKernelInterface *channel, uint32_t address, uint32_t mask) {
    HRESULT error = S_OK;
    PollResult result = PollUntil(*channel, kStatusTimeoutMs, [&] {
        uint32_t value = 0;
        error = channel->ReadRegister(address, &value);
        if (Failed(error)) return PollResult::Failed;
        return value & mask ? PollResult::Done : PollResult::TimedOut;
    });
    if (result == PollResult::Failed) return error;
    return result == PollResult::Done ? S_OK : E_FAIL;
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
    EepromTransfer transfer;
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
    EepromTransfer transfer;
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
