// The part of the DSP program that only a Birch HD runs: its input set-up with the busy
// time of the receiver, the EDID and HDCP memories, the sync devices, the scaler, the
// colour status, the identity strings and the audio stream. The program hands each command
// here first; what is not a Birch HD command goes on to the program's own table.
//
// - CMD_HD_SET_INPUT {0, 0, input code, configuration} selects the input: analog
//   (configType 1) by the input codes of the board's table (sub-identifier 4 the Alder's),
//   else the HD-SDI input, 1920 x 1080 at 30 frames a second unless the configuration gives
//   a size. The receiver is then busy for 300 ms: CMD_HD_INPUT_STATUS answers 1, then 0.
//   The HD-SDI input is selected when a program starts.
// - Board registers 1-5 report the input picture: 1 bit 1 set for interlaced (analog)
//   video, 2/3 the width's low and high byte, 4/5 the height's (a field's for interlaced
//   video). They are set on each selection; the host may overwrite them.
// - Sync devices 0 and 1: their status is the world's (`ctl sync`), outlasting programs;
//   CMD_SYNC_ENABLE {device, enable} makes a change of it post EVT_MODEL {device, status}.
// - Refusals answer -1 and are reported with their reason (`--log guest-errors`).
#pragma once

#include "devices/birch_hd/audio_stream.h"
#include "devices/birch_hd/data_memory.h"
#include "devices/birch_hd/scaler.h"
#include "dsp/command_block.h"
#include "video/video.h"

#include <korvo_wire/video_config.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvo::emulator {

// What the Birch HD part reaches of the rest of the program.
struct BirchHdWiring {
    unsigned boardNumber;
    uint32_t variant;
    Video &video;
    std::span<uint32_t> boardRegisters;  // CMD_BOARD_REGISTER's, kept by the program
    std::function<uint32_t()> milliseconds;
    // Posts under the DSP's lock, from a command or a control request.
    std::function<bool(uint32_t code, std::span<const uint32_t> words)> post;
    Video::Poster postFromThread;  // takes the DSP's lock itself
    // A buffer object's first `length` bytes in host memory; empty when there is none.
    std::function<std::optional<std::vector<HostSegment>>(uint32_t buffer, uint32_t length)> resolve;
    std::function<void(uint32_t command, std::string_view reason)> refused;
};

class BirchHd {
public:
    static constexpr uint32_t kSyncDevices = 2;
    static constexpr uint32_t kBusyMilliseconds = 300;
    static constexpr uint32_t kEdidBytes = 256;
    static constexpr uint32_t kHdcpBytes = 1024;

    explicit BirchHd(BirchHdWiring wiring);

    // A program starts (after the video) or stops.
    void Start();
    void Stop() { audio_.Stop(); }
    void SetCapture(bool on) { audio_.SetCapture(on); }
    // Empty when the command is not one the Birch HD part answers.
    std::optional<CommandOutcome> Run(uint32_t command, const Parameters &parameters);
    // After the host wrote a board register.
    void RegisterWritten(uint32_t reg, uint32_t value);

    // The world changes a sync device's status: whether an event was posted for it, or why
    // it was refused.
    struct SyncChange {
        bool posted;
        std::optional<std::string> refusal;
    };
    SyncChange SetSync(uint32_t device, bool on, bool programRunning);
    AudioStats Audio() { return audio_.Stats(); }

private:
    using Handler = CommandOutcome (BirchHd::*)(const Parameters &);
    static Handler Find(uint32_t command);

    CommandOutcome SetInput(const Parameters &);
    CommandOutcome InputStatus(const Parameters &);
    CommandOutcome Edid(const Parameters &);
    CommandOutcome Hdcp(const Parameters &);
    CommandOutcome SyncSetup(const Parameters &);
    CommandOutcome SyncEnable(const Parameters &);
    CommandOutcome SyncQuery(const Parameters &);
    CommandOutcome ScalerQuery(const Parameters &);
    CommandOutcome Window(const Parameters &);
    CommandOutcome ColumnMask(const Parameters &);
    CommandOutcome LineMask(const Parameters &);
    CommandOutcome ScalerReset(const Parameters &);
    CommandOutcome ColorStatus(const Parameters &);
    CommandOutcome Identity(const Parameters &);
    CommandOutcome AudioSurface(const Parameters &);

    CommandOutcome Refuse(std::string_view reason);
    CommandOutcome Transfer(DataMemory &memory, const Parameters &parameters);
    void Select(uint32_t inputCode, const wire::KvVideoConfig &config);
    // The scaler's size for the current input goes to the video.
    void ApplyScaling();

    // What the program keeps between commands; afresh with each program.
    struct State {
        wire::KvVideoConfig config{};
        uint32_t busyUntil = 0;
        std::array<bool, kSyncDevices> syncEnabled{};
        uint32_t syncValue = 0;
        uint32_t syncInputCode = 0;
        std::optional<uint32_t> audioSlot;
    };

    BirchHdWiring wiring_;
    uint32_t command_ = 0;  // the one being answered, for the refusal report
    State state_;
    std::array<bool, kSyncDevices> syncStatus_{};  // the world's
    DataMemory edid_;                              // the board's
    DataMemory hdcp_;
    Scaler scaler_;
    AudioStream audio_;  // last: its thread runs on everything above
};

}  // namespace korvo::emulator
