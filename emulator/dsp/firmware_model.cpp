#include "dsp/firmware_model.h"

#include "base/hex.h"
#include "devices/camera_link/link_status.h"
#include "dsp/decoder_registers.h"
#include "dsp/destination_memory.h"
#include "dsp/fpga_image_check.h"
#include "triggers/trigger_logic.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace korvo::emulator {

using namespace wire;

namespace {

constexpr uint32_t kTicksPerMillisecond = 1;
constexpr uint32_t kDefaultAdjustment = 128;
constexpr uint32_t kInputs = 16;
constexpr uint32_t kAdjustmentCodes = 256;
constexpr uint32_t kPeripheralBuses = 16;
constexpr uint32_t kPeripheralRegisters = 8192;  // a bulk load fills 4096
constexpr uint32_t kBulkLoadEndBus = 6;
constexpr uint32_t kFpgaDoneStatus = 1;
constexpr uint32_t kMostFpgaBytes = 16u << 20;
constexpr uint32_t kVidstatWords = 16;
constexpr uint32_t kMostSerialSend = 247;
constexpr uint32_t kSerialBlockWords = 64;
// A receive waits this long for bytes, whatever the host's own time-out; the host asks again.
constexpr auto kSerialReceiveWait = std::chrono::milliseconds(100);

constexpr int32_t kRefused = kCommandRefused;
constexpr int32_t kBadImage = -2;
constexpr int32_t kFpgaNotConfigured = -3;  // the image was good, the FPGA never said done
// The most a frame takes: the largest side squared, at the widest format's 6 bytes a pixel.
constexpr uint32_t kMostFrameBytes = uint32_t{Video::kMostSide} * Video::kMostSide * 6;

// The block as the reply; its first word is the result word, 0.
CommandOutcome TriggerReply(TriggerBlock block) {
    block.zero = 0;
    std::vector<uint32_t> words(sizeof block / 4);
    std::memcpy(words.data(), &block, sizeof block);
    return {words};
}

// A strobe pulse's delay or width as the trigger logic counts it, from the host's argument.
int16_t StrobeCounter(int32_t argument) { return static_cast<int16_t>(static_cast<uint16_t>(1 - argument / 4)); }

}  // namespace

FirmwareModel::FirmwareModel(const DspMemory &memory, RegisterFile &registers, TimerTicker &ticker,
                             EventRegistry &interrupt, const HostMemory &host, const VideoBoard &board,
                             const ProgramSettings &settings, Video::Poster post)
    : host_(host),
      boardNumber_(board.number),
      modelCode_(board.modelCode),
      logRefusals_(settings.logRefusals),
      hostDrivesTriggers_(settings.hostDrivesTriggers),
      handlesAdjustments_(settings.handlesAdjustments),
      timer_(registers, ticker),
      trace_(memory),
      events_(memory, interrupt, trace_),
      objects_(host),
      triggers_(post),
      camera_(board.modelCode == kModelBirch ? std::make_unique<Camera>(board.number) : nullptr),
      serial_(camera_.get()),
      video_(board, post, [this] { return timer_.Milliseconds(); }) {
    // The camera acts on what has reached it by the time each frame is taken.
    if (camera_)
        video_.AttachCamera([this] {
            serial_.CatchUp();
            return camera_->Settings();
        });
    if (modelCode_ != kModelBirchHd) return;
    birchHd_ = std::make_unique<BirchHd>(BirchHdWiring{
        board.number, board.variant, video_, state_.boardRegisters, [this] { return timer_.Milliseconds(); },
        [this](uint32_t code, std::span<const uint32_t> words) { return PostEvent(code, words); }, std::move(post),
        [this](uint32_t buffer, uint32_t length) { return objects_.Resolve(buffer, length); },
        [this](uint32_t command, std::string_view reason) { Refuse(command, reason); }});
}

CommandOutcome FirmwareModel::Refuse(uint32_t command, std::string_view reason) const {
    if (logRefusals_) {
        std::string line = "korvo-emulator: board " + std::to_string(boardNumber_) + " program refused command " +
                           Hex(command, 8) + ": " + std::string(reason) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    return Result(kRefused);
}

void FirmwareModel::Start(const FirmwareIdentity &identity) {
    state_ = {};
    if (modelCode_ == kModelCedar) {
        std::vector<uint16_t> &decoders = state_.peripherals[kDecoderBus];
        decoders.resize(kPeripheralRegisters);
        for (uint32_t reg : DecoderAdjustmentRegisters())
            decoders[reg] = DecoderAdjustmentAt(reg)->code == kAdjustmentHue ? kDecoderNeutralHue : kDecoderNeutral;
    }
    objects_.Reset();
    triggers_.Reset();
    serial_.Reset();
    timer_.Start();
    trace_.Start(identity);
    events_.Reset();
    trace_.Add(kTraceStarted, {1000 * kTicksPerMillisecond, 0, 0, 0}, timer_.Milliseconds());
    video_.Start();
    if (birchHd_) birchHd_->Start();
}

FirmwareModel::Handler FirmwareModel::Find(uint32_t command) {
    struct Entry {
        uint32_t command;
        Handler run;
    };
    using M = FirmwareModel;
    static constexpr Entry kCommands[] = {
        {CMD_PING, &M::Ping},
        {CMD_GET_TICK_RATE, &M::GetTickRate},
        {CMD_SET_TIME, &M::SetTime},
        {CMD_CAPTURE, &M::Capture},
        {CMD_GET_CAPTURE_STATE, &M::GetCaptureState},
        {CMD_GET_VIDEO_STATUS, &M::GetVideoStatus},
        {CMD_GET_VIDSTAT, &M::GetVidstat},
        {CMD_SET_ADJUSTMENT, &M::SetAdjustment},
        {CMD_GET_ADJUSTMENT, &M::GetAdjustment},
        {CMD_SHUTDOWN, &M::Shutdown},
        {CMD_PROGRAM_FPGA, &M::ProgramFpga},
        {CMD_ALLOC_AUX_BUFFER, &M::AllocAuxBuffer},
        {CMD_ALLOC_AUX_BUFFER_HD, &M::AllocAuxBuffer},
        {CMD_PERIPHERAL, &M::Peripheral},
        {CMD_GET_TRIGGER_COUNT, &M::GetTriggerCount},
        {CMD_GET_TRIGGER_CAPS, &M::GetTriggerCaps},
        {CMD_GET_TRIGGER_STATE, &M::GetTriggerState},
        {CMD_SET_TRIGGER, &M::SetTrigger},
        {CMD_SET_TRIGGER_ALT, &M::SetTriggerAlt},
        {CMD_READ_TRIGGER_INPUTS, &M::ReadTriggerInputs},
        {CMD_SET_RELAY, &M::SetRelay},
        {CMD_GET_TRACE_CONTROL, &M::GetTraceControl},
        {CMD_BOARD_REGISTER, &M::BoardRegister},
        {CMD_SET_INPUT, &M::SetInput},
        {CMD_ALLOC_PAGED_BUFFER, &M::AllocPagedBuffer},
        {CMD_SETUP_PAGES, &M::SetupPages},
        {CMD_ALLOC_FLAT_BUFFER, &M::AllocFlatBuffer},
        {CMD_ALLOC_PAGE_TABLE, &M::AllocPageTable},
        {CMD_FREE_PAGE_TABLE, &M::FreePageTable},
        {CMD_SET_PAGE_TABLE, &M::SetPageTable},
        {CMD_SET_SURFACE, &M::SetSurface},
        {CMD_SET_PIPE_PARAMS, &M::SetPipeParams},
        {CMD_SET_DEST_CONTAINER, &M::SetDestContainer},
        {CMD_SET_DEST_ENTRY, &M::SetDestEntry},
        {CMD_SET_SOURCE_DEST, &M::SetSourceDest},
        {CMD_RELEASE_SURFACE, &M::ReleaseSurface},
        {CMD_UNLOCK_DEST, &M::UnlockDest},
        {CMD_SERIAL_SETUP, &M::SerialSetup},
        {CMD_SERIAL_SEND, &M::SerialSend},
        {CMD_SERIAL_RECEIVE, &M::SerialReceive},
        {CMD_CL_STATUS, &M::ClStatus},
        {CMD_DETECT_SIGNAL, &M::DetectSignal},
    };
    const Entry *found = std::ranges::find(kCommands, command, &Entry::command);
    return found == std::end(kCommands) ? nullptr : found->run;
}

CommandOutcome FirmwareModel::Run(uint32_t command, std::span<const uint8_t> parameters) {
    uint32_t started = timer_.Milliseconds();
    std::optional<CommandOutcome> own;
    if (birchHd_) own = birchHd_->Run(command, Parameters(parameters));
    Handler handler = own ? nullptr : Find(command);
    CommandOutcome outcome = own       ? std::move(*own)
                             : handler ? (this->*handler)(Parameters(parameters))
                                       : Result(kRefused);
    uint32_t now = timer_.Milliseconds();
    trace_.Add(kTraceCommandTime, {command, now - started, 0, 0}, now);
    return outcome;
}

bool FirmwareModel::PostEvent(uint32_t code, std::span<const uint32_t> words) {
    return events_.Post(code, words, timer_.Milliseconds());
}

CommandOutcome FirmwareModel::Ping(const Parameters &) { return Result(1); }

CommandOutcome FirmwareModel::GetTickRate(const Parameters &) { return Result(kTicksPerMillisecond); }

// {today, tomorrow, milliseconds since midnight}: the host pairs its clock with our tick.
CommandOutcome FirmwareModel::SetTime(const Parameters &) {
    ++timeSettings_;
    return Result(timer_.Milliseconds());
}

// {0, 0 or 0xFFFFFFFF}
CommandOutcome FirmwareModel::Capture(const Parameters &parameters) {
    video_.SetCapture(parameters.Word(1) != 0);
    if (birchHd_) birchHd_->SetCapture(parameters.Word(1) != 0);
    return Result(0);
}

CommandOutcome FirmwareModel::GetCaptureState(const Parameters &) { return Result(video_.Capturing() ? 1 : 0); }

CommandOutcome FirmwareModel::GetVideoStatus(const Parameters &) { return Result(video_.Status()); }

// {0, channel, decoder input code, the 132-byte video configuration}
CommandOutcome FirmwareModel::SetInput(const Parameters &parameters) {
    auto block = parameters.As<SetInputBlock>();
    ++inputSelections_;
    lastInputCode_ = block.inputCode;
    lastChannel_ = block.channel;
    return Result(video_.SetInput(block.channel, block.inputCode, block.config));
}

// {value, 0...} answered by 16 words: result, the value asked about, then the program's
// statistics: milliseconds running, events posted, FPGA programs, capturing.
CommandOutcome FirmwareModel::GetVidstat(const Parameters &parameters) {
    CommandOutcome outcome{std::vector<uint32_t>(kVidstatWords)};
    outcome.reply[1] = parameters.Word(0);
    outcome.reply[2] = timer_.Milliseconds();
    outcome.reply[3] = static_cast<uint32_t>(events_.PostedCount());
    outcome.reply[4] = static_cast<uint32_t>(fpgaPrograms_);
    outcome.reply[5] = video_.Capturing() ? 1 : 0;
    return outcome;
}

// {input, code, value}; code 0 names no adjustment.
CommandOutcome FirmwareModel::SetAdjustment(const Parameters &parameters) {
    uint32_t input = parameters.Word(0), code = parameters.Word(1);
    if (!handlesAdjustments_ || code == 0 || code >= kAdjustmentCodes || input >= kInputs) return Result(kRefused);
    state_.adjustments[{input, code}] = parameters.Word(2);
    video_.SetAdjustment(input, code, (parameters.Word(2) >> 8) & 0xFFu);  // the decoder's level
    return Result(0);
}

// {input, code, 0} answered by {result, code, value}.
CommandOutcome FirmwareModel::GetAdjustment(const Parameters &parameters) {
    uint32_t input = parameters.Word(0), code = parameters.Word(1);
    if (!handlesAdjustments_ || code == 0 || code >= kAdjustmentCodes || input >= kInputs)
        return {{static_cast<uint32_t>(kRefused), code, 0}};
    auto found = state_.adjustments.find({input, code});
    return {{0, code, found == state_.adjustments.end() ? kDefaultAdjustment : found->second}};
}

CommandOutcome FirmwareModel::Shutdown(const Parameters &) {
    video_.Stop();
    trace_.Add(kTraceText, {DspTrace::TextAddress(TraceText::kShutdown), 0, 0, 0}, timer_.Milliseconds());
    return {{0}, true};
}

// {bus address, length}: the images lie in host memory; the FPGA takes them only whole.
CommandOutcome FirmwareModel::ProgramFpga(const Parameters &parameters) {
    uint32_t address = parameters.Word(0), length = parameters.Word(1);
    std::optional<std::vector<uint8_t>> bytes;
    if (length <= kMostFpgaBytes) bytes = host_.Read(address, length);
    std::optional<std::vector<FpgaImage>> images;
    if (bytes) images = ParseFpgaImages(*bytes);
    if (!images) {
        trace_.Add(kTraceFpgaImage, {0, length, static_cast<uint32_t>(kBadImage), 0}, timer_.Milliseconds());
        return Result(kBadImage);
    }
    if (fpgaFails_) {
        trace_.Add(kTraceFpgaImage, {0, length, static_cast<uint32_t>(kFpgaNotConfigured), 0}, timer_.Milliseconds());
        return Result(kFpgaNotConfigured);
    }
    for (const FpgaImage &image : *images)
        trace_.Add(kTraceFpgaImage, {image.resource, image.length, 0, 0}, timer_.Milliseconds());
    ++fpgaPrograms_;
    const uint32_t done[] = {kFpgaDoneStatus};
    PostEvent(EVT_CPLD_DONE, done);
    return Result(0);
}

// {length, flag, 0...} answered by the buffer's DSP address.
CommandOutcome FirmwareModel::AllocAuxBuffer(const Parameters &parameters) {
    uint64_t length = (uint64_t{parameters.Word(0)} + 3) & ~uint64_t{3};
    if (length == 0 || length > kAuxEnd - state_.nextAux) return Result(kRefused);
    uint32_t address = state_.nextAux;
    state_.nextAux += static_cast<uint32_t>(length);
    return Result(address);
}

// Writes store `count` 16-bit words from `reg` on; a read answers one word. A write of no
// words to bus 6 ends a bulk load. Writes to the trigger logic's registers reach the lines; on
// a Cedar, a write to a decoder's adjustment register changes its channel's picture.
CommandOutcome FirmwareModel::Peripheral(const Parameters &parameters) {
    auto block = parameters.As<PeripheralBlock>();
    constexpr uint32_t kMostWords = std::size(PeripheralBlock{}.data);
    bool write = block.direction == 0;
    uint32_t count = write ? block.count : 1;
    if ((block.direction != 0 && block.direction != 1) || block.bus >= kPeripheralBuses || count > kMostWords ||
        block.reg > kPeripheralRegisters - count)
        return Result(kRefused);

    std::vector<uint16_t> &registers = state_.peripherals[block.bus];
    registers.resize(kPeripheralRegisters);
    if (!write) return Result(uint32_t{registers[block.reg]});
    std::copy_n(block.data, count, registers.begin() + block.reg);
    for (uint32_t reg = block.reg; reg < block.reg + count; ++reg)
        TriggerLogicWritten(triggers_, block.bus, reg, registers);
    if (modelCode_ == kModelCedar && block.bus == kDecoderBus)
        for (uint32_t i = 0; i < count; ++i)
            if (auto adjustment = DecoderAdjustmentAt(block.reg + i))
                video_.SetAdjustment(adjustment->channel, adjustment->code, block.data[i] & 0xFFu);
    if (block.bus == kBulkLoadEndBus && count == 0)
        trace_.Add(kTraceText, {DspTrace::TextAddress(TraceText::kBulkLoadDone), 0, 0, 0}, timer_.Milliseconds());
    return Result(0);
}

// The trigger commands. By default the program sets and reads the lines itself. One that
// leaves them to the host answers kTriggerHostHandles (CMD_GET_TRIGGER_COUNT: -1, it does
// not count them); the host then drives the trigger logic through CMD_PERIPHERAL, reads the
// lines with CMD_READ_TRIGGER_INPUTS and switches the relays with CMD_SET_RELAY, which every
// program answers.
CommandOutcome FirmwareModel::GetTriggerCount(const Parameters &) {
    return Result(hostDrivesTriggers_ ? kRefused : static_cast<int32_t>(TriggerLines::kCount));
}

// {0, line} answered by the same block with word 7 the line's capabilities.
CommandOutcome FirmwareModel::GetTriggerCaps(const Parameters &parameters) {
    if (hostDrivesTriggers_) return Result(kTriggerHostHandles);
    auto block = parameters.As<TriggerBlock>();
    if (block.line >= TriggerLines::kCount) return Result(kRefused);
    block.caps = TriggerLines::Caps(block.line);
    return TriggerReply(block);
}

// {0, line} answered by the same block with word 2 the line's level.
CommandOutcome FirmwareModel::GetTriggerState(const Parameters &parameters) {
    if (hostDrivesTriggers_) return Result(kTriggerHostHandles);
    auto block = parameters.As<TriggerBlock>();
    if (block.line >= TriggerLines::kCount) return Result(kRefused);
    block.state = triggers_.Level(block.line) ? 1 : 0;
    return TriggerReply(block);
}

// {0, line, state, x1, x2, x3, x4}
CommandOutcome FirmwareModel::SetTrigger(const Parameters &parameters) {
    if (hostDrivesTriggers_) return Result(kTriggerHostHandles);
    return SetTriggerLine(parameters.As<TriggerBlock>());
}

// A Cedar's other way of setting a line, which its host uses for lines 0-3 even when it
// drives the trigger logic itself; a Birch HD's part answers it with its colour status, and
// the other boards do not know it.
CommandOutcome FirmwareModel::SetTriggerAlt(const Parameters &parameters) {
    if (modelCode_ != kModelCedar) return Result(kRefused);
    return SetTriggerLine(parameters.As<TriggerBlock>());
}

// No line takes an x4. An x1 other than -1 sets a strobe line's pulse from x1 (delay) and x2
// (width), as a host that drives the trigger logic does.
CommandOutcome FirmwareModel::SetTriggerLine(const TriggerBlock &block) {
    if (block.line >= TriggerLines::kCount || block.x[3] != 0) return Result(kRefused);
    triggers_.SetState(block.line, block.state);
    if (block.x[0] != -1) triggers_.SetPulse(block.line, {StrobeCounter(block.x[0]), StrobeCounter(block.x[1])});
    return Result(0);
}

CommandOutcome FirmwareModel::ReadTriggerInputs(const Parameters &) { return Result(triggers_.Levels()); }

// {relay, 1 on or 0 off}
CommandOutcome FirmwareModel::SetRelay(const Parameters &parameters) {
    auto block = parameters.As<RelayBlock>();
    return Result(triggers_.SetRelay(block.relay, block.on != 0) ? 0 : kRefused);
}

CommandOutcome FirmwareModel::GetTraceControl(const Parameters &) { return Result(DspTrace::kControlAddress); }

// {operation: 1 read, 0 write; register; value}. On a Birch, register 1 carries the Camera
// Link receiver's status above the host's bits.
CommandOutcome FirmwareModel::BoardRegister(const Parameters &parameters) {
    uint32_t operation = parameters.Word(0), reg = parameters.Word(1);
    if (reg >= state_.boardRegisters.size()) return Result(kRefused);
    bool linkRegister = camera_ && reg == kLinkRegister;
    if (operation == 1 && linkRegister) {
        serial_.CatchUp();
        return Result((state_.boardRegisters[reg] & kLinkRegisterHostBits) | LinkRegisterBits(camera_->Settings()));
    }
    if (operation == 1) return Result(state_.boardRegisters[reg]);
    if (operation != 0) return Result(kRefused);
    state_.boardRegisters[reg] = parameters.Word(2);
    if (birchHd_) birchHd_->RegisterWritten(reg, parameters.Word(2));
    return Result(0);
}

// The memory-object commands answer a new id or a status; a refusal is 0xFFFFFFFF.
CommandOutcome FirmwareModel::AllocPagedBuffer(const Parameters &) { return Result(objects_.AllocPagedBuffer()); }

CommandOutcome FirmwareModel::SetupPages(const Parameters &parameters) {
    return Result(objects_.SetupPages(parameters.As<SetupPagesBlock>()));
}

// {bus address, length}
CommandOutcome FirmwareModel::AllocFlatBuffer(const Parameters &parameters) {
    return Result(objects_.AllocFlatBuffer(parameters.Word(0), parameters.Word(1)));
}

// {table size in bytes}
CommandOutcome FirmwareModel::AllocPageTable(const Parameters &parameters) {
    return Result(objects_.AllocPageTable(parameters.Word(0)));
}

// {table id}
CommandOutcome FirmwareModel::FreePageTable(const Parameters &parameters) {
    return Result(objects_.FreePageTable(parameters.Word(0)));
}

// {buffer id, table id}
CommandOutcome FirmwareModel::SetPageTable(const Parameters &parameters) {
    return Result(objects_.SetPageTable(parameters.Word(0), parameters.Word(1)));
}

std::optional<HostTarget> FirmwareModel::TargetOf(const DestDescriptor &descriptor) const {
    return DestinationMemory(descriptor, host_, objects_, kMostFrameBytes);
}

// {slot, source, pipe code, 0, descriptor}. A destination comes with its descriptor and code 1
// (its source may be a pipe's slot); a pipe comes with its code and no descriptor; zeros apart
// from the slot disconnect the slot.
CommandOutcome FirmwareModel::SetSurface(const Parameters &parameters) {
    auto block = parameters.As<SetSurfaceBlock>();
    bool described = !IsEmpty(block.descriptor);
    if (!described && block.pipeCode == 0) return Result(video_.Disconnect(block.slot));
    if (!described || block.pipeCode > kPlainDestinationPipeCode) return ConnectPipe(block);
    std::optional<HostTarget> target = TargetOf(block.descriptor);
    if (!target) return Result(kRefused);
    return Result(video_.SetSurface(block.slot, block.source, block.descriptor, std::move(*target)));
}

CommandOutcome FirmwareModel::ConnectPipe(const SetSurfaceBlock &block) {
    if (block.slot >= kSurfaceSlots)
        return Refuse(CMD_SET_SURFACE, "a pipe in slot " + std::to_string(block.slot) + ", past the last slot");
    std::optional<PipeKind> kind = PipeKindOf(block.pipeCode);
    if (!kind) return Refuse(CMD_SET_SURFACE, "pipe code " + std::to_string(block.pipeCode) + " names no pipe");
    PreparedPipe prepared = Prepare(*kind, block.slot, video_.PipeParamsAt(block.slot).value_or(PipePayload{}));
    if (!prepared.work) return Refuse(CMD_SET_SURFACE, prepared.refusal);
    return Result(video_.SetPipe(block.slot, block.source, block.pipeCode, std::move(*prepared.work)));
}

PreparedPipe FirmwareModel::Prepare(PipeKind kind, uint32_t slot, const PipePayload &payload) const {
    PreparedPipe prepared = PreparePipe(kind, slot, payload, host_, objects_, kMostFrameBytes);
    const auto *output = prepared.work ? std::get_if<VideoOutputWork>(&*prepared.work) : nullptr;
    if (output && !video_.OutputSlotFree(output->slot, slot))
        return {std::nullopt, "output slot " + std::to_string(output->slot) + " holds a surface of its own"};
    return prepared;
}

// {slot, 192-byte payload}: kept for the slot whether or not a pipe is connected there yet.
CommandOutcome FirmwareModel::SetPipeParams(const Parameters &parameters) {
    auto block = parameters.As<SetPipeParamsBlock>();
    if (block.slot >= kSurfaceSlots)
        return Refuse(CMD_SET_PIPE_PARAMS,
                      "parameters for slot " + std::to_string(block.slot) + ", past the last slot");
    PipePayload payload;
    std::memcpy(payload.data(), block.payload, payload.size());
    std::optional<PipeWork> work;
    if (std::optional<uint32_t> code = video_.PipeCodeAt(block.slot)) {
        PreparedPipe prepared = Prepare(*PipeKindOf(*code), block.slot, payload);
        if (!prepared.work) return Refuse(CMD_SET_PIPE_PARAMS, prepared.refusal);
        work = std::move(prepared.work);
    }
    return Result(video_.SetPipeParams(block.slot, payload, std::move(work)));
}

// {count, slot, source, mode}
CommandOutcome FirmwareModel::SetDestContainer(const Parameters &parameters) {
    auto block = parameters.As<DestContainerBlock>();
    return Result(video_.SetContainer(block.slot, block.count, block.source, block.mode));
}

// {member, slot, descriptor}
CommandOutcome FirmwareModel::SetDestEntry(const Parameters &parameters) {
    auto block = parameters.As<DestEntryBlock>();
    std::optional<HostTarget> target = TargetOf(block.descriptor);
    if (!target) return Result(kRefused);
    return Result(video_.SetEntry(block.slot, block.member, block.descriptor, std::move(*target)));
}

// {slot, 0, descriptor}: the buffer may have moved with the new parameters.
CommandOutcome FirmwareModel::SetSourceDest(const Parameters &parameters) {
    auto block = parameters.As<SourceDestBlock>();
    return Result(video_.SetSourceDest(block.slot, block.descriptor, TargetOf(block.descriptor)));
}

// {surface id}
CommandOutcome FirmwareModel::ReleaseSurface(const Parameters &parameters) {
    return Result(video_.Release(parameters.Word(0)));
}

// {slot}
CommandOutcome FirmwareModel::UnlockDest(const Parameters &parameters) {
    return Result(video_.UnlockDest(parameters.Word(0)));
}

// {baud, data bits, stop bits, parity}
CommandOutcome FirmwareModel::SerialSetup(const Parameters &parameters) {
    SerialSettings settings{parameters.Word(0), parameters.Word(1), parameters.Word(2), parameters.Word(3)};
    return Result(serial_.Setup(settings) ? 0 : kRefused);
}

// {count, milliseconds left to the host's deadline, data} answered by the count accepted.
CommandOutcome FirmwareModel::SerialSend(const Parameters &parameters) {
    uint32_t count = parameters.Word(0);
    if (count > kMostSerialSend) return Result(kRefused);
    std::chrono::milliseconds left(parameters.Word(1));
    return Result(static_cast<uint32_t>(serial_.Send(parameters.Bytes(8, count), left)));
}

// {bytes wanted} answered by {count, the bytes from byte 4}.
CommandOutcome FirmwareModel::SerialReceive(const Parameters &parameters) {
    std::vector<uint8_t> bytes = serial_.Receive(parameters.Word(0), kSerialReceiveWait);
    CommandOutcome outcome{std::vector<uint32_t>(kSerialBlockWords)};
    outcome.reply[0] = static_cast<uint32_t>(bytes.size());
    std::memcpy(outcome.reply.data() + 1, bytes.data(), bytes.size());
    return outcome;
}

// Answered by {0, signals seen, mode, width, height} of the camera's signal; a board without a
// Camera Link receiver refuses.
CommandOutcome FirmwareModel::ClStatus(const Parameters &) {
    if (!camera_) return Result(kRefused);
    serial_.CatchUp();
    std::array<uint32_t, 4> words = LinkStatusWords(camera_->Settings());
    return {{0, words[0], words[1], words[2], words[3]}};
}

// Answered by {0, width, height} of the frame the camera sends.
CommandOutcome FirmwareModel::DetectSignal(const Parameters &) {
    if (!camera_) return Result(kRefused);
    serial_.CatchUp();
    CameraSettings camera = camera_->Settings();
    return {{0, camera.width, camera.height}};
}

SerialView FirmwareModel::Serial() {
    serial_.CatchUp();
    if (!camera_) return {serial_.Settings(), std::nullopt, std::nullopt};
    return {serial_.Settings(), camera_->Settings(), camera_->Log()};
}

}  // namespace korvo::emulator
