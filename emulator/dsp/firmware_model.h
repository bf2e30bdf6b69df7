// The DSP program as the board runs it once the host's load passed the checks: its command
// set, its events, its timer and its trace.
#pragma once

#include "bus/host_memory.h"
#include "devices/birch_hd/birch_hd.h"
#include "devices/camera_link/camera.h"
#include "devices/serial/serial_line.h"
#include "dsp/command_block.h"
#include "dsp/dsp_memory.h"
#include "dsp/dsp_timer.h"
#include "dsp/dsp_trace.h"
#include "dsp/event_mailbox.h"
#include "dsp/memory_objects.h"
#include "dsp/pipe_setup.h"
#include "triggers/trigger_lines.h"
#include "video/video.h"

#include <korvo_wire/firmware.h>
#include <korvo_wire/triggers.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace korvo::emulator {

// How the program behaves on every board of this emulator: the emulator's command line.
struct ProgramSettings {
    double fps = 0;                   // every board's frame rate; 0: each input's standard rate
    bool handlesAdjustments = true;   // false: the adjustment commands are refused
    bool hostDrivesTriggers = false;  // the trigger commands are left to the host (answered 1)
    bool logRefusals = false;         // say on standard error why a model's command was refused
};

// The board's serial port and the camera behind it, for the control interface.
struct SerialView {
    SerialSettings line;
    std::optional<CameraSettings> camera;  // empty: nothing behind the port
    std::optional<CameraLog> log;
};

class FirmwareModel {
public:
    // Where the auxiliary buffers the host asks for are handed out.
    static constexpr uint32_t kAuxBase = 0x81000000;
    static constexpr uint32_t kAuxEnd = 0x84000000;

    // `post` sends an event from the program's own threads (the frame clock, the trigger
    // inputs).
    FirmwareModel(const DspMemory &memory, RegisterFile &registers, TimerTicker &ticker, EventRegistry &interrupt,
                  const HostMemory &host, const VideoBoard &board, const ProgramSettings &settings, Video::Poster post);

    // Everything the program keeps starts afresh.
    void Start(const wire::FirmwareIdentity &identity);
    void Stop() {
        if (birchHd_) birchHd_->Stop();
        video_.Stop();
        timer_.Stop();
    }

    CommandOutcome Run(uint32_t command, std::span<const uint8_t> parameters);
    // On each host interrupt.
    void ServiceEvents() { events_.Service(timer_.Milliseconds()); }
    bool PostEvent(uint32_t code, std::span<const uint32_t> words);
    void UpdateTimer() { timer_.Update(); }

    uint64_t EventsPosted() const { return events_.PostedCount(); }
    uint64_t FpgaPrograms() const { return fpgaPrograms_; }
    uint64_t TimeSettings() const { return timeSettings_; }
    uint64_t InputSelections() const { return inputSelections_; }
    uint32_t LastInputCode() const { return lastInputCode_; }
    uint32_t LastChannel() const { return lastChannel_; }
    VideoStats FrameStats() const { return video_.Stats(); }
    std::vector<FrameTime> FrameTimes() const { return video_.FrameTimes(); }
    void SetSignal(uint32_t input, bool present) { video_.SetSignal(input, present); }
    // The FPGA behind the DSP does not configure: every image is answered with a failure.
    // The board's, so it outlasts a program's start.
    void SetFpgaFault(bool fails) { fpgaFails_ = fails; }
    // The board's trigger lines, with a lock of their own.
    TriggerLines &Triggers() { return triggers_; }
    // Has locks of its own, like the trigger lines.
    SerialView Serial();
    // The Birch HD's own part of the program; null on other models.
    BirchHd *BirchHdPart() { return birchHd_.get(); }
    // The slots that hold pipes or their parameters; the video has a lock of its own.
    std::vector<PipeView> Pipes() const { return video_.Pipes(); }

private:
    using Handler = CommandOutcome (FirmwareModel::*)(const Parameters &);
    // Null for a command the program does not know.
    static Handler Find(uint32_t command);

    CommandOutcome Ping(const Parameters &);
    CommandOutcome GetTickRate(const Parameters &);
    CommandOutcome SetTime(const Parameters &);
    CommandOutcome Capture(const Parameters &);
    CommandOutcome GetCaptureState(const Parameters &);
    CommandOutcome GetVideoStatus(const Parameters &);
    CommandOutcome SetInput(const Parameters &);
    CommandOutcome GetVidstat(const Parameters &);
    CommandOutcome SetAdjustment(const Parameters &);
    CommandOutcome GetAdjustment(const Parameters &);
    CommandOutcome Shutdown(const Parameters &);
    CommandOutcome ProgramFpga(const Parameters &);
    CommandOutcome AllocAuxBuffer(const Parameters &);
    CommandOutcome Peripheral(const Parameters &);
    CommandOutcome GetTriggerCount(const Parameters &);
    CommandOutcome GetTriggerCaps(const Parameters &);
    CommandOutcome GetTriggerState(const Parameters &);
    CommandOutcome SetTrigger(const Parameters &);
    CommandOutcome SetTriggerAlt(const Parameters &);
    CommandOutcome ReadTriggerInputs(const Parameters &);
    CommandOutcome SetRelay(const Parameters &);
    CommandOutcome GetTraceControl(const Parameters &);
    CommandOutcome BoardRegister(const Parameters &);
    CommandOutcome AllocPagedBuffer(const Parameters &);
    CommandOutcome SetupPages(const Parameters &);
    CommandOutcome AllocFlatBuffer(const Parameters &);
    CommandOutcome AllocPageTable(const Parameters &);
    CommandOutcome FreePageTable(const Parameters &);
    CommandOutcome SetPageTable(const Parameters &);
    CommandOutcome SetSurface(const Parameters &);
    CommandOutcome SetPipeParams(const Parameters &);
    CommandOutcome SetDestContainer(const Parameters &);
    CommandOutcome SetDestEntry(const Parameters &);
    CommandOutcome SetSourceDest(const Parameters &);
    CommandOutcome ReleaseSurface(const Parameters &);
    CommandOutcome UnlockDest(const Parameters &);
    CommandOutcome SerialSetup(const Parameters &);
    CommandOutcome SerialSend(const Parameters &);
    CommandOutcome SerialReceive(const Parameters &);
    CommandOutcome ClStatus(const Parameters &);
    CommandOutcome DetectSignal(const Parameters &);

    // CMD_SET_TRIGGER as the program does it itself.
    CommandOutcome SetTriggerLine(const wire::TriggerBlock &block);
    // CMD_SET_SURFACE for a pipe: the block names its code and source, no descriptor.
    CommandOutcome ConnectPipe(const wire::SetSurfaceBlock &block);
    // What the payload comes to for a pipe of `kind` in `slot`, or why it cannot be used.
    PreparedPipe Prepare(PipeKind kind, uint32_t slot, const PipePayload &payload) const;
    // A command refused: says why on standard error when the emulator logs guest errors.
    CommandOutcome Refuse(uint32_t command, std::string_view reason) const;

    // Where the buffer a descriptor names lies; empty when the board cannot reach it.
    std::optional<HostTarget> TargetOf(const wire::DestDescriptor &descriptor) const;

    // What the program remembers between commands.
    struct State {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> adjustments;  // {input, code}
        uint32_t nextAux = kAuxBase;
        std::map<uint32_t, std::vector<uint16_t>> peripherals;  // per bus, made on first write
        std::array<uint32_t, 256> boardRegisters{};
    };

    const HostMemory &host_;
    const unsigned boardNumber_;
    const uint32_t modelCode_;
    const bool logRefusals_;
    const bool hostDrivesTriggers_;
    const bool handlesAdjustments_;
    DspTimer timer_;
    DspTrace trace_;
    EventMailbox events_;
    MemoryObjects objects_;
    State state_;
    uint64_t fpgaPrograms_ = 0;
    uint64_t timeSettings_ = 0;
    uint64_t inputSelections_ = 0;
    uint32_t lastInputCode_ = 0;
    uint32_t lastChannel_ = 0;
    bool fpgaFails_ = false;
    TriggerLines triggers_;             // its pulse generator runs on everything above
    std::unique_ptr<Camera> camera_;    // a Birch's; the world's, so it outlasts programs
    SerialLine serial_;                 // to the camera, or to nothing
    Video video_;                       // its clock runs on everything above
    std::unique_ptr<BirchHd> birchHd_;  // last: its audio runs on the video and everything above
};

}  // namespace korvo::emulator
