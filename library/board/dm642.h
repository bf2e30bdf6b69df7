// CDM642: what the four board models share. One object stands for one board in one
// process: it owns the board's kernel channel, brings the DSP up (or joins it when another
// process already runs it), talks to the DSP program and runs the service thread.
#pragma once

#include "board/attached_sources.h"
#include "board/board_interfaces.h"
#include "board/debug_interfaces.h"
#include "board/dsp_mailbox.h"
#include "board/surface_map.h"
#include "board/surface_slot_table.h"
#include "board/trigger_callback.h"
#include "board/trigger_lines.h"
#include "core/com_object.h"
#include "core/destination_interfaces.h"
#include "core/device_interfaces.h"
#include "driver/global_ref.h"
#include "driver/kernel_interface.h"
#include "platform/event.h"
#include "platform/mutex.h"
#include "platform/named_mutex.h"

#include <korvo_wire/models.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <span>

namespace korvo {

class ServiceThread;

// The device type of a model code; all zero for a code no model has.
const GUID &DeviceTypeOfModel(int32_t modelCode);

class CDM642
    : public ComObject<Implements<IBaseDevice6, IID_IBaseDevice, IID_IBaseDevice2, IID_IBaseDevice3, IID_IBaseDevice4,
                                  IID_IBaseDevice5, IID_IBaseDevice6>,
                       Implements<IDM642Debug4, IID_IDM642Debug, IID_IDM642Debug2, IID_IDM642Debug3, IID_IDM642Debug4>,
                       Implements<IDeviceTicks, IID_IDeviceTicks>, Implements<IDeviceEEPROM, IID_IDeviceEEPROM>,
                       Implements<IVidstat, IID_IVidstat>, Implements<ISourceDescriptor, IID_ISourceDescriptor>,
                       Implements<ITriggerDevice, IID_ITriggerDevice>, Implements<ISerialDevice, IID_ISerialDevice>> {
public:
    CDM642();
    CDM642(const CDM642 &) = delete;
    CDM642 &operator=(const CDM642 &) = delete;

    // IDM642Debug chain
    HRESULT WriteDebugFile(const char16_t *path) override;
    HRESULT SendCommandArgs(uint32_t command, uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
    HRESULT PeripheralAccess(uint32_t bus, uint32_t reg, uint32_t direction, uint32_t count, const void *data,
                             uint32_t *result) override;
    HRESULT ReadRegister(uint32_t dspAddress, uint32_t *value) override;
    HRESULT WriteRegister(uint32_t dspAddress, uint32_t value) override;
    HRESULT WriteMemory(uint32_t dspAddress, const void *source, uint32_t length) override;
    HRESULT ReadMemory(uint32_t dspAddress, void *destination, uint32_t length) override;
    HRESULT SendCommandDefault(uint32_t command, const void *parameters, uint32_t length, uint32_t reserved,
                               uint32_t *result) override;
    HRESULT SendCommandResult(uint32_t command, const void *parameters, uint32_t length, uint32_t timeoutMs,
                              uint32_t reserved, uint32_t *result) override;
    HRESULT SendCommand(uint32_t command, const void *parameters, uint32_t length, void *reply, uint32_t replyLength,
                        uint32_t timeoutMs, uint32_t reserved, uint32_t *result) override;
    // A handler runs with the handler lock held: it must not register or unregister one.
    HRESULT RegisterCallbackHandler(uint32_t code, ICallbackHandler *handler) override EXCLUDES(callbackHandlerLock_);
    HRESULT UnregisterCallbackHandler(uint32_t code) override EXCLUDES(callbackHandlerLock_);

    // IBaseDevice chain
    HRESULT Open(int32_t boardIndex) override;
    HRESULT Close() override;
    HRESULT CreatePipe(const GUID &pipe, IUnknown **result) override;
    HRESULT Capture(int32_t enable) override;
    HRESULT GetDeviceInfo(KvDeviceInfo *info) override;
    HRESULT SetSourceParams(const void *parameters) override;
    HRESULT SetInputAdjustment(const GUID &kind, int32_t input, int32_t value) override;
    HRESULT GetInputAdjustment(const GUID &kind, int32_t input, int32_t *result) override;
    HRESULT EnumSources(int32_t *count, SourceRecord *records) override;
    HRESULT OpenEx(const void *parameters, uint32_t size) override;
    HRESULT GetHardwareInfo(HardwareRecord *record) override;
    HRESULT GetVideoStatus(uint32_t *status) override;
    HRESULT UnlockDest(IUnknown *destination) override;
    HRESULT OpenBoard(int32_t boardIndex, int32_t noServiceThread) override;
    HRESULT OpenKernelInterface(int32_t boardIndex) override;
    HRESULT CloseKernelInterface() override;
    HRESULT GetKernelInterface(IUnknown **result) override;
    HRESULT GetFrameTime(uint64_t *frameTime, uint64_t *now) override;
    HRESULT AllocFlatBuffer(uint32_t physical, uint32_t length, IUnknown **buffer) override;
    HRESULT AllocPagedBuffer(void *buffer, uint32_t length, IUnknown **result) override;
    HRESULT AllocPageTable(uint32_t size, IPageTable **table) override;
    HRESULT GetCaptureState(uint32_t *capturing) override;

    // IDeviceTicks, IDeviceEEPROM, IVidstat
    HRESULT GetTickRate(uint32_t *ticksPerSecond) override;
    HRESULT GetTicks(uint32_t *ticks) override;
    HRESULT ReadWord(uint32_t index, uint16_t *value) override;
    HRESULT WriteWord(uint32_t index, uint16_t value) override;
    HRESULT GetVidstat(uint32_t which, VidstatRecord *out) override;

    // ISourceDescriptor: the board itself as the source of its current input, or of the
    // last attached source's input.
    HRESULT Connect(IUnknown *destination, uint32_t *cookie) override;
    HRESULT Disconnect(uint32_t cookie) override;
    HRESULT UpdateSurface(uint32_t slot, const wire::DestDescriptor *descriptor) override;

    // ITriggerDevice: the trigger lines, and the callback their input changes run.
    HRESULT GetTriggerCount(int32_t *count) override;
    HRESULT GetTriggerCaps(int32_t line, uint32_t *caps) override;
    HRESULT SetTriggerState(int32_t line, int32_t state, int32_t x1, int32_t x2, int32_t x3, int32_t x4) override;
    HRESULT GetTriggerState(int32_t line, uint32_t *state) override;
    HRESULT SetTriggerCallback(IUnknown *container) override;

    // ISerialDevice: the camera serial line, in chunks the program takes, before a deadline.
    HRESULT Setup(int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits) override;
    HRESULT Send(uint32_t *length, const void *data, uint32_t timeoutMs) override;
    HRESULT Receive(uint32_t *length, void *buffer, uint32_t timeoutMs) override;

    // Surfaces: a destination or container gets a slot and is described to the DSP;
    // `source` travels with it (an input, kCurrentInputSource, or a pipe's slot). A board
    // pipe of this board brings its own slot and code instead.
    static constexpr uint32_t kCurrentInputSource = 0x80000000;
    HRESULT AttachDestination(uint32_t source, IUnknown *destination, uint32_t *slot) EXCLUDES(slotLock_);
    HRESULT AllocateSurfaceSlot(uint32_t *slot) EXCLUDES(slotLock_);
    HRESULT FreeSurfaceSlot(uint32_t slot) EXCLUDES(slotLock_);
    // Locks a destination's memory for the board and gives the descriptor the DSP is sent.
    HRESULT PrepareDestination(IDestinationDescriptor5 *destination, wire::DestDescriptor *descriptor);

    // Board pipes (board_pipes.cpp). The DSP code the board runs `pipe` with; nothing for a
    // pipe it does not run.
    std::optional<uint32_t> PipeCodeOf(const GUID &pipe) const;
    // A pipe's slot is held from its creation until the pipe goes: a connection that feeds
    // the pipe ends without freeing it. Releasing it empties the slot for the DSP and frees
    // it; a slot the board gave back at its close is left alone.
    void ReleasePipeSlot(uint32_t slot) EXCLUDES(slotLock_);
    // A surface the DSP fills without a connection of its own (the video-output pipe's
    // display destination under its output slot), so that its frames reach its callback.
    void MapSurface(uint32_t slot, IUnknown *destination) { surfaces_.Add(slot, destination); }
    ComPtr<IUnknown> UnmapSurface(uint32_t slot) { return surfaces_.Take(slot); }
    // Runs before every destination callback of the board.
    virtual HRESULT BeforeDestinationCallback(IDestinationDescriptor5 *destination, IUnknown *info) { return S_OK; }

    // What each model says of itself; the rest of its facts are the model table's, found
    // by the code (every model class has a row there).
    virtual int32_t GetModelCode() const = 0;
    const GUID &DeviceType() const { return DeviceTypeOfModel(GetModelCode()); }
    const char16_t *ModelName() const;
    const char16_t *DumpSuffix() const;
    uint32_t InputCount() const;
    // Programs the FPGA images the model's variant takes, if any.
    HRESULT ProgramFirmware();
    virtual void OnModelEvent(const uint8_t *payload) {}

    // For the service thread.
    IKernelInterface2 &Channel() { return *channel_; }
    void SynchronizeTime();
    HRESULT ReadEventData(DspEvent &event);
    void WaitUntilEventTaken();
    void DispatchEvent(const DspEvent &event) EXCLUDES(callbackHandlerLock_);
    void OnFrameDone(const wire::FrameDoneEvent &event);
    void GiveBackForeignFrame(uint32_t surfaceId) EXCLUDES(slotLock_);
    void OnUnlockDestEvent(const wire::UnlockDestEvent &event);
    // Asks the program once, when the service thread starts, which lines a change reports.
    void ReadTriggerInputCount();
    void OnTriggerEvent(const wire::TriggerEvent &event);

protected:
    virtual ~CDM642();

    HRESULT LoadDspProgram();
    // Writes the variant's auxiliary images into DSP memory the DSP program allocated for them.
    HRESULT LoadAuxiliaryImages(uint32_t allocateCommand);
    HRESULT ProgramFpgaImage(std::span<const uint8_t> image);
    uint32_t BoardVariant() const { return boardVariant_; }
    const wire::ModelFacts &Facts() const;
    // The row of the model table for this board's variant.
    const wire::VariantFacts &Variant() const;
    // The host gain (Contrast) and offset (Brightness) applied to RGB frames; 0x80 each
    // leaves them alone.
    std::atomic<uint8_t> hostGain_{0x80};
    std::atomic<uint8_t> hostOffset_{0x80};
    // Detached at close.
    AttachedSources attachedSources_;
    // For a model's own sources (the Birch HD's audio): the destinations by slot, and
    // locking a destination's memory for the board, which gives the descriptor the DSP is sent.
    SurfaceMap &Surfaces() { return surfaces_; }

private:
    HRESULT ConfigureMemoryInterface(uint32_t index);
    HRESULT HoldDsp();
    HRESULT ChangeRegister(uint32_t dspAddress, uint32_t set, uint32_t clear);
    void ShutDownLastUser();
    HRESULT AttachContainer(uint32_t source, IDestinationDescriptorContainer *container, uint32_t *slot);
    // A board pipe of this board fed by `source`: the pipe's own slot and code, no descriptor.
    HRESULT AttachPipe(uint32_t source, IPipe2 &pipe, uint32_t pipeSlot, uint32_t *slot) EXCLUDES(slotLock_);
    // The lowest slot free in every process that has the board open, now taken; nothing
    // when all are in use.
    std::optional<uint32_t> TakeSlotLocked() REQUIRES(slotLock_);
    // The end of the connection in `slot`: the slot is free again, unless a pipe holds it
    // (then only the pipe's feed ends).
    HRESULT EndSurface(uint32_t slot) EXCLUDES(slotLock_);
    HRESULT SendEmptySurface(uint32_t slot);
    // Gives the buffer of a surface back to the DSP; `reply` gets the DSP's answer.
    HRESULT ReleaseSurface(uint32_t surfaceId, uint32_t *reply);
    void ApplyHostGain(IDestinationDescriptor5 *destination, const wire::FrameDoneEvent &event);
    // True when strobe lines are set by the alternative trigger command (one Cedar variant).
    bool StrobesByAlternativeTriggerCommand() const;

    ComPtr<IKernelInterface2> channel_;
    std::unique_ptr<GlobalRef> boardReference_;
    bool referenceTaken_ = false;
    bool dspRunning_ = false;  // this object saw the DSP program run
    std::unique_ptr<platform::NamedMutex> commandMutex_;
    std::unique_ptr<DspMailbox> mailbox_;
    std::unique_ptr<ServiceThread> serviceThread_;
    std::unique_ptr<platform::Event> cpldDone_;
    std::atomic<uint32_t> boardVariant_{0};
    std::atomic<int32_t> captureState_{0};
    std::atomic<uint64_t> timeBase_{0};
    std::atomic<uint32_t> tickBase_{0};
    std::atomic<uint64_t> lastFrameTime_{0};
    // Held while a handler runs, on the service thread.
    platform::Mutex callbackHandlerLock_;
    std::map<uint32_t, ComPtr<ICallbackHandler>> callbackHandlers_ GUARDED_BY(callbackHandlerLock_);
    // A leaf: only the slot flags of this board object and the machine-wide table they are
    // taken from, which other processes that have the board open share.
    platform::Mutex slotLock_;
    std::array<bool, wire::kSurfaceSlots> slotFree_ GUARDED_BY(slotLock_);
    std::unique_ptr<SurfaceSlotTable> slotTable_ GUARDED_BY(slotLock_);
    // The slots board pipes hold, and whether a source feeds each (one at a time: a second
    // would replace the first's connection in the DSP, and its disconnect end the second's).
    enum class PipeSlot : uint8_t { kNone, kHeld, kFed };
    std::array<PipeSlot, wire::kSurfaceSlots> pipeSlots_ GUARDED_BY(slotLock_);
    SurfaceMap surfaces_;
    GUID instance_{};  // tells this board's page tables and buffers from another board's
    // Made at open and dropped at close, like the channel: its forced lines are shared by
    // every process that has the board open.
    std::unique_ptr<TriggerLines> triggerLines_;
    TriggerCallbackSlot triggerCallback_;
    std::atomic<int32_t> triggerInputCount_{0};  // lines whose changes reach the callback
};

}  // namespace korvo
