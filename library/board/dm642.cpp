#include "board/dm642.h"

#include "board/board_table.h"
#include "board/eeprom.h"
#include "frame/debug_print.h"
#include "platform/guid.h"

#include <korvo_wire/dsp_space.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace korvo {

CDM642::CDM642() {
    if (auto guid = platform::CreateGuid())
        std::memcpy(&instance_, guid->data(), sizeof instance_);
    else
        DebugPrint("Error creating the DM642 instance GUID\n");
}

CDM642::~CDM642() = default;

HRESULT CDM642::QueryInterface(const GUID &iid, void **object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IBaseDevice || iid == IID_IBaseDevice2 || iid == IID_IBaseDevice3 ||
        iid == IID_IBaseDevice4 || iid == IID_IBaseDevice5 || iid == IID_IBaseDevice6)
        *object = static_cast<IBaseDevice6 *>(this);
    else if (iid == IID_IDeviceEEPROM)
        *object = static_cast<IDeviceEEPROM *>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

uint32_t CDM642::Release() {
    uint32_t count = refs_.Decrement();
    if (count == 0) delete this;
    return count;
}

HRESULT CDM642::Open(int32_t boardIndex) { return OpenBoard(boardIndex, 0); }

// Bringing the DSP up needs the command channel and the DSP program, which this board
// object does not carry yet: opening for capture is refused.
HRESULT CDM642::OpenBoard(int32_t, int32_t) { return E_NOTIMPL; }

HRESULT CDM642::Close() { return CloseKernelInterface(); }

HRESULT CDM642::OpenEx(const void *, uint32_t) { return E_FAIL; }

// These talk to a running DSP program and so need an open board.
HRESULT CDM642::CreatePipe(const GUID &, IUnknown **) { return E_NOTIMPL; }
HRESULT CDM642::Capture(int32_t) { return E_NOTIMPL; }
HRESULT CDM642::SetSourceParams(const void *) { return E_NOTIMPL; }
HRESULT CDM642::SetInputAdjustment(const GUID &, int32_t, int32_t) { return E_NOTIMPL; }
HRESULT CDM642::GetInputAdjustment(const GUID &, int32_t, int32_t *) { return E_NOTIMPL; }
HRESULT CDM642::GetVideoStatus(uint32_t *) { return E_NOTIMPL; }
HRESULT CDM642::UnlockDest(IUnknown *) { return E_NOTIMPL; }

HRESULT CDM642::GetDeviceInfo(KvDeviceInfo *info) {
    if (!info) return E_POINTER;
    std::memset(info, 0, sizeof *info);
    info->deviceType = DeviceType();
    std::u16string_view name(ModelName());
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 127), info->name);
    info->boardCount = Boards().Count(GetModelCode());
    info->inputCount = InputCount();
    return S_OK;
}

HRESULT CDM642::EnumSources(int32_t *count, SourceRecord *records) {
    if (!count || !records) return E_POINTER;
    if (*count <= 0) return E_OUTOFMEMORY;
    std::memset(&records[0], 0, sizeof records[0]);
    records[0].source = static_cast<IBaseDevice6 *>(this);
    *count = 1;
    return S_OK;
}

HRESULT CDM642::OpenKernelInterface(int32_t boardIndex) {
    if (channel_) return S_OK;
    ComPtr<IKernelInterface2> channel;
    if (HRESULT hr = CreateKernelInterface(IID_IKernelInterface2, channel.put_void()); Failed(hr)) return hr;
    int32_t device = Boards().DeviceNumber(boardIndex, GetModelCode());
    if (device < 0) return E_FAIL;
    if (HRESULT hr = channel->Open(uint32_t(device)); Failed(hr)) return hr;
    channel_ = std::move(channel);
    return S_OK;
}

HRESULT CDM642::CloseKernelInterface() {
    if (channel_) {
        channel_->Close();
        channel_.reset();
    }
    return S_OK;
}

HRESULT CDM642::GetKernelInterface(IUnknown **result) {
    if (!result) return E_POINTER;
    if (!channel_) return E_FAIL;
    *result = channel_.get();
    channel_->AddRef();
    return S_OK;
}

HRESULT CDM642::GetHardwareInfo(HardwareRecord *record) {
    if (!record) return E_POINTER;
    uint16_t words[wire::eeprom::kWordCount];
    for (uint32_t i = 0; i < wire::eeprom::kWordCount; ++i)
        if (Failed(ReadEepromWord(channel_.get(), i, &words[i]))) return E_FAIL;
    std::memset(record, 0, sizeof *record);
    record->serialNumber = uint32_t(words[wire::eeprom::kSerialLow]) | uint32_t(words[wire::eeprom::kSerialHigh]) << 16;
    record->revision = words[wire::eeprom::kRevision];
    record->modelCode = uint16_t(GetModelCode());
    record->boardVariant = words[wire::eeprom::kVariant];
    KvDeviceInfo info{};
    if (HRESULT hr = GetDeviceInfo(&info); Failed(hr)) return hr;
    std::copy_n(info.name, 63, record->modelName);
    return S_OK;
}

HRESULT CDM642::ReadWord(uint32_t index, uint16_t *value) {
    if (index >= wire::eeprom::kFirstWritableWord) return E_FAIL;
    return ReadEepromWord(channel_.get(), index + wire::eeprom::kFirstWritableWord, value);
}

HRESULT CDM642::WriteWord(uint32_t index, uint16_t value) { return WriteEepromUpperWord(channel_.get(), index, value); }

}  // namespace korvo
