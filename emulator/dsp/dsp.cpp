#include "dsp/dsp.h"

#include "dsp/program_check.h"

#include <korvo_wire/dsp_space.h>
#include <korvo_wire/mailbox.h>

#include <algorithm>
#include <vector>

namespace korvo::emulator {

using namespace wire;

namespace {

constexpr uint32_t kStatusRunning = 1;
// Mapped for speed: the internal memory with the mailboxes, and the trace.
constexpr uint32_t kInternalMemoryBytes = 0x10000;
constexpr uint32_t kTraceBytes = 0x4000;
static_assert(DspTrace::kRingAddress + DspTrace::kEntryCount * sizeof(wire::TraceEntry) <=
              DspTrace::kControlAddress + kTraceBytes);

bool InReset(const RegisterFile &registers) { return (registers.Read(reg::kDspReset) & kDspResetRelease) == 0; }

}  // namespace

Dsp::Dsp(RegisterFile &registers, const SharedMemory &memory, EventRegistry &interrupt, TimerTicker &ticker,
         const HostMemory &host, BoardIdentity board, unsigned number, const ProgramSettings &program)
    : registers_(registers),
      interrupt_(interrupt),
      memory_(memory, {{0, kInternalMemoryBytes}, {DspTrace::kControlAddress, kTraceBytes}}),
      board_(board),
      program_(memory_, registers, ticker, interrupt, host, {number, board.modelCode, board.variant, program.fps},
               program, [this](uint32_t code, std::span<const uint32_t> words) {
                   return PostEvent(code, words) == PostResult::kPosted;
               }) {}

// The DSP's lock, and once it is given back the hand-over of any interrupt raised under it
// (an event posted, or the next one after a handshake): the thread that takes the host's
// answer must not find the lock still held.
class Dsp::Lock {
public:
    explicit Lock(Dsp &dsp) : dsp_(dsp), lock_(dsp.mutex_) {}
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    ~Lock() {
        lock_.unlock();
        dsp_.interrupt_.HandOver();
    }

private:
    Dsp &dsp_;
    std::unique_lock<std::mutex> lock_;
};

void Dsp::Service() {
    Lock lock(*this);
    if (outOfReset_ && InReset(registers_)) {  // the host holds the DSP again
        outOfReset_ = false;
        running_ = false;
        program_.Stop();
    }
    if ((registers_.Read(reg::kHostDspControl) & kHostDspInterrupt) == 0) return;
    // The interrupt is latched until the DSP takes it, whether or not a program handles it.
    registers_.ClearBits(reg::kHostDspControl, kHostDspInterrupt);
    if (!outOfReset_) {
        Start();
        return;
    }
    if (!running_) return;
    program_.UpdateTimer();
    program_.ServiceEvents();
    TakeCommand();
}

void Dsp::Start() {
    ++starts_;
    std::optional<FirmwareIdentity> identity;
    if (!dead_) identity = CheckLoadedProgram(memory_);
    if (identity && SharedValuesMatch()) {
        memory_.SetWord(kCommandWord, 0);
        hungCommand_ = 0;
        program_.Start(*identity);
        running_ = true;
        ++programLoads_;
        memory_.SetWord(kDspStatusWord, kStatusRunning);
    }
    // Last: a host that sees the DSP out of reset sees the whole start.
    outOfReset_ = true;
    registers_.SetBits(reg::kDspReset, kDspResetRelease);
}

bool Dsp::SharedValuesMatch() const {
    uint32_t modelCode = memory_.Word(kSharedModelCode);
    return (board_.modelCode == 0 || modelCode == board_.modelCode) &&
           memory_.Word(kSharedBoardVariant) == board_.variant;
}

void Dsp::TakeCommand() {
    uint32_t word = memory_.Word(kCommandWord);
    if (word == 0 || word == hungCommand_) return;
    ++commands_;
    if (commandHang_) {
        hungCommand_ = word;
        return;
    }
    hungCommand_ = 0;
    std::vector<uint8_t> parameters(std::min(memory_.Word(kCommandLength), kMaxCommandParameters));
    memory_.Read(kCommandParameters, parameters);
    CommandOutcome outcome = program_.Run(word & kCommandNumberMask, parameters);
    memory_.Write(kCommandParameters,
                  {reinterpret_cast<const uint8_t *>(outcome.reply.data()), outcome.reply.size() * sizeof(uint32_t)});
    // Last: the host reads the reply as soon as it sees the word clear.
    memory_.SetWord(kCommandWord, 0);
    if (outcome.shutDown) running_ = false;
}

PostResult Dsp::PostEvent(uint32_t code, std::span<const uint32_t> words) {
    Lock lock(*this);
    if (!running_) return PostResult::kNotRunning;
    return program_.PostEvent(code, words) ? PostResult::kPosted : PostResult::kQueueFull;
}

BirchHd::SyncChange Dsp::SetSync(uint32_t device, bool on) {
    Lock lock(*this);
    BirchHd *birchHd = program_.BirchHdPart();
    if (!birchHd) return {false, "not a Birch HD"};
    return birchHd->SetSync(device, on, running_);
}

void Dsp::SetFault(DspFault fault) {
    std::lock_guard lock(mutex_);
    switch (fault) {
    case DspFault::kDead: dead_ = true; break;
    case DspFault::kCommandHang: commandHang_ = true; break;
    case DspFault::kFpgaFails: program_.SetFpgaFault(true); break;
    }
}

void Dsp::ClearFaults() {
    std::lock_guard lock(mutex_);
    dead_ = false;
    commandHang_ = false;
    program_.SetFpgaFault(false);
}

DspStats Dsp::Stats() {
    std::lock_guard lock(mutex_);
    AudioStats audio = program_.BirchHdPart() ? program_.BirchHdPart()->Audio() : AudioStats{};
    return {starts_,
            programLoads_,
            running_,
            commands_,
            program_.EventsPosted(),
            program_.FpgaPrograms(),
            program_.TimeSettings(),
            program_.InputSelections(),
            program_.LastInputCode(),
            program_.LastChannel(),
            program_.FrameStats().frames,
            program_.FrameStats().drops,
            audio.blocks,
            audio.drops};
}

}  // namespace korvo::emulator
