// Bringing a board up and taking it down: the first user of a board on the machine loads
// and starts the DSP program, later users join the running DSP, the last one stops it.
#include "board/board_table.h"
#include "board/dm642.h"
#include "board/eeprom.h"
#include "board/poll.h"
#include "board/service_thread.h"
#include "core/debug_print.h"
#include "driver/board_reference_name.h"
#include "driver/coff_loader.h"
#include "driver/payload_override.h"
#include "platform/resources.h"
#include "platform/shell_folders.h"

#include <korvo_base/text.h>
#include <korvo_wire/dsp_space.h>
#include <korvo_wire/firmware.h>
#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>

#include <string>
#include <utility>

namespace korvo {
namespace {

constexpr uint32_t kDspStartTimeoutMs = 1000;
constexpr uint32_t kPingTimeoutMs = 5000;
constexpr uint32_t kPingCommandTimeoutMs = 1000;
constexpr uint32_t kShutdownTimeoutMs = 10000;

// The model table's row for a model and variant; null for a code no model has.
const wire::VariantFacts *FindVariantFacts(int32_t model, uint32_t variant) {
    const wire::ModelFacts *facts = wire::FindModel(uint32_t(model));
    return facts ? &wire::FindVariant(*facts, variant) : nullptr;
}

// Which external memory interface set-up a model and variant need.
uint32_t MemoryConfigIndex(int32_t model, uint32_t variant) {
    const wire::VariantFacts *facts = FindVariantFacts(model, variant);
    return facts ? facts->memoryConfig : 0;
}

}  // namespace

HRESULT CDM642::ChangeRegister(uint32_t dspAddress, uint32_t set, uint32_t clear) {
    uint32_t value = 0;
    if (HRESULT hr = ReadRegister(dspAddress, &value); Failed(hr)) return hr;
    return WriteRegister(dspAddress, (value & ~clear) | set);
}

HRESULT CDM642::HoldDsp() {
    if (HRESULT hr = ChangeRegister(wire::reg::kHostDspControl, wire::kHostDspHold, 0); Failed(hr)) return hr;
    return ChangeRegister(wire::reg::kDspReset, 0, wire::kDspResetRelease);
}

HRESULT CDM642::ConfigureMemoryInterface(uint32_t index) {
    if (index >= 4) return -1;
    const wire::VariantFacts *facts = FindVariantFacts(GetModelCode(), boardVariant_);
    const wire::MemorySpaces spaces = facts ? facts->spaces : wire::kUsualSpaces;
    struct Write {
        uint32_t address, value;
        bool wanted;
    };
    // Written in this order; the CE2 and CE3 space values are the model's and variant's.
    using namespace wire::reg;
    const Write writes[] = {
        {kEmifGlobalControl, 0x00000020, true},
        {kEmifCe0Control, index == 3 ? 0xFFFFFF33u : 0xFFFFFFD3u, true},
        {kEmifCe1Control, 0x73A28E01, true},
        {kEmifCe2Control, spaces.ce2, true},
        {kEmifCe3Control, spaces.ce3, spaces.writeCe3},
        {kEmifSdramTiming, 0x00000400, true},
        {kEmifSdramExtension, 0x001FAF4D, true},
        {kEmifCe0Secondary, 2, true},
        {kEmifCe1Secondary, 2, true},
        {kEmifCe2Secondary, 2, true},
        {kEmifCe3Secondary, 0x73, true},
        {kEmifSdramControl, index == 0 ? 0x57115000u : 0x53229000u, true},
    };
    for (const Write &w : writes)
        if (w.wanted && Failed(WriteRegister(w.address, w.value))) return -1;
    WriteRegister(kPciTransferRequestControl, 0x14);  // its result does not matter
    return 0;
}

HRESULT CDM642::LoadDspProgram() {
    std::span<const uint8_t> image = platform::FindResource(wire::kDspProgramResource);
    if (image.empty()) return -1;
    return LoadCoffImage(image, [this](uint32_t address, const void *data, uint32_t length) {
        return WriteMemory(address, data, length);
    });
}

HRESULT CDM642::OpenBoard(int32_t boardIndex, int32_t noServiceThread) {
    const int32_t device = Boards().DeviceNumber(boardIndex, GetModelCode());
    if (device < 0) return E_FAIL;  // no such board: nothing to name or to share

    // The channel first: the names shared with other processes hold for the start of the
    // board that its driver is in now.
    DebugPrint("Open the kernel interface\n");
    if (HRESULT hr = OpenKernelInterface(boardIndex); Failed(hr)) return hr;
    const std::string name = BoardReferenceName(device, *channel_);
    boardReference_ = std::make_unique<GlobalRef>(name);
    GlobalRefHold hold(boardReference_.get());

    commandMutex_ = platform::NamedMutex::Create(name + " Mutex");
    if (!commandMutex_) return E_FAIL;
    {
        platform::MutexLock guard(slotLock_);
        slotTable_ = SurfaceSlotTable::Open(name);
        if (!slotTable_) return E_FAIL;
    }
    triggerLines_ = TriggerLines::Open(name);
    if (!triggerLines_) return E_FAIL;
    mailbox_ = std::make_unique<DspMailbox>(*channel_, *commandMutex_);
    ApplyPayloadOverride(channel_.get());

    int32_t reference = hold.Increment();
    referenceTaken_ = true;
    if (reference < 0) reference = 3;  // behave as the first user

    uint16_t modelWord = 0, variantWord = 0;
    if (HRESULT hr = ReadEepromWord(channel_.get(), wire::eeprom::kModelCode, &modelWord); Failed(hr)) return hr;
    if (HRESULT hr = ReadEepromWord(channel_.get(), wire::eeprom::kVariant, &variantWord); Failed(hr)) return hr;
    boardVariant_ = variantWord;
    DebugPrint("board %d %d\n", modelWord, variantWord);
    const int32_t model = GetModelCode() == -1 ? modelWord : GetModelCode();

    if (reference & GlobalRef::kFirstOrLast) {
        // The program starts afresh and forces nothing. The shared forced lines are usually
        // new as well, but a process that opened them while the last user was closing the
        // board keeps those of the stopped program alive.
        triggerLines_->ForgetOverrides();
        if (HRESULT hr = HoldDsp(); Failed(hr)) return hr;
        const uint32_t configuration = MemoryConfigIndex(model, variantWord);
        DebugPrint("init the memory config %d\n", configuration);
        if (Failed(ConfigureMemoryInterface(configuration))) return E_FAIL;
        DebugPrint("Load the DSP code\n");
        if (Failed(LoadDspProgram())) return E_FAIL;

        DebugPrint("setup the shared memory buffer\n");
        const uint32_t variant = variantWord, zero = 0;
        if (HRESULT hr = WriteMemory(wire::kSharedModelCode, &model, 4); Failed(hr)) return hr;
        if (HRESULT hr = WriteMemory(wire::kSharedBoardVariant, &variant, 4); Failed(hr)) return hr;
        if (HRESULT hr = WriteMemory(wire::kDspStatusWord, &zero, 4); Failed(hr)) return hr;
        if (HRESULT hr = ChangeRegister(wire::reg::kHostDspControl, wire::kHostDspInterrupt, 0); Failed(hr)) return hr;

        DebugPrint("Check DSP status\n");
        HRESULT readError = S_OK;
        PollResult running = PollUntil(Channel(), kDspStartTimeoutMs, [&] {
            uint32_t status = 0;
            readError = ReadMemory(wire::kDspStatusWord, &status, 4);
            if (Failed(readError)) return PollResult::Failed;
            return status ? PollResult::Done : PollResult::TimedOut;
        });
        if (running == PollResult::Failed) return readError;
        if (running != PollResult::Done) return E_FAIL;
        dspRunning_ = true;

        DebugPrint("Program Firmware\n");
        if (Failed(ProgramFirmware())) {
            DebugPrint("Error programming the firmware\n");
            return E_FAIL;
        }
    }
    dspRunning_ = true;  // started here, or already running for another process
    hold.ReleaseHold();
    cpldDone_ = std::make_unique<platform::Event>(platform::Event::Mode::AutoReset, false);

    DebugPrint("StartServiceThread\n");
    if (!noServiceThread) {
        serviceThread_ = std::make_unique<ServiceThread>(*this);
        if (Failed(serviceThread_->Start())) return E_FAIL;
    }

    HRESULT pingError = S_OK;
    PollResult answered = PollUntil(Channel(), kPingTimeoutMs, [&] {
        uint32_t answer = 0;
        pingError = SendCommandResult(wire::CMD_PING, nullptr, 0, kPingCommandTimeoutMs, 0, &answer);
        if (Failed(pingError)) return PollResult::Failed;
        if (answer) return PollResult::Done;
        platform::SleepMs(10);
        return PollResult::TimedOut;
    });
    if (answered != PollResult::Done) return E_FAIL;
    DebugPrint("open complete\n");
    return S_OK;
}

void CDM642::ShutDownLastUser() {
    // A DSP program that never came up cannot be asked anything: every command would only
    // wait for its time-out.
    if (!std::exchange(dspRunning_, false)) {
        HoldDsp();
        return;
    }
    Capture(0);
    SendCommandResult(wire::CMD_SHUTDOWN, nullptr, 0, kShutdownTimeoutMs, 0, nullptr);
    if (auto path = base::Utf8ToUtf16(platform::UserProfileDirectory() + "/kvfile.dump")) WriteDebugFile(path->c_str());
    HoldDsp();
}

HRESULT CDM642::Close() {
    // Closing waits for the service thread to end, and the thread would go on, after the
    // callback that closed it, with a board whose channel and mailbox are gone: refused.
    if (serviceThread_ && serviceThread_->IsCurrent()) {
        DebugPrint("Close refused: called from the board's own service thread\n");
        return RPC_E_WRONG_THREAD;
    }
    GlobalRefHold hold(boardReference_.get());
    if (referenceTaken_) {
        referenceTaken_ = false;
        int32_t reference = hold.Decrement();
        if (reference < 0 || (reference & GlobalRef::kFirstOrLast)) ShutDownLastUser();
    }
    if (serviceThread_) {
        serviceThread_->Stop();
        serviceThread_.reset();
    }
    mailbox_.reset();
    CloseKernelInterface();
    {
        // Slots still connected go back with the board: the next process may use them.
        platform::MutexLock guard(slotLock_);
        for (uint32_t slot = 0; slot < wire::kSurfaceSlots; ++slot)
            if (!std::exchange(slotFree_[slot], true) && slotTable_) slotTable_->Give(slot);
        slotTable_.reset();
        // Pipes that outlive the close hold nothing any more: theirs may be another's later.
        pipeSlots_.fill(PipeSlot::kNone);
    }
    triggerLines_.reset();
    commandMutex_.reset();
    hold.ReleaseHold();
    boardReference_.reset();
    cpldDone_.reset();
    attachedSources_.DetachAll();
    return S_OK;
}

}  // namespace korvo
