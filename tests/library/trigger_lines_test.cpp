// The trigger lines against a recording board: what the program is asked, and, when it
// leaves the work to the host, exactly which trigger logic registers, relay commands and
// alternative commands the host sends, and what it answers from the lines it forced, also
// when several holders of one board (as processes would) force lines of one group.
#include "board/trigger_lines.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/triggers.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace korvo {
namespace {

// One WritePeripheral call. == and operator<< let whole vectors of writes be compared, with
// failures printed in hex.
struct RegisterWrite {
    uint32_t bus;
    uint32_t reg;
    uint16_t value;
    bool operator==(const RegisterWrite &) const = default;
};

std::ostream &operator<<(std::ostream &out, const RegisterWrite &w) {
    return out << "bus " << w.bus << " reg 0x" << std::hex << w.reg << " := 0x" << w.value << std::dec;
}

// Compares raw bytes, so every field of the block must match, including its leading and trailing
// words.
bool SameBlock(const wire::TriggerBlock &a, const wire::TriggerBlock &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A board whose program answers each trigger command with a chosen status (by default: the
// host is to do the work, and the lines are not counted) and that records what it is sent.
class RecordingBoard final : public TriggerPort {
public:
    // Each command's answer is put in *result and in the reply's zero field. Commands not in the
    // map answer 0, except CMD_READ_TRIGGER_INPUTS, which answers inputs. A test changes an entry
    // to make the program handle, refuse or count.
    std::map<uint32_t, int32_t> status = {
        {wire::CMD_SET_TRIGGER, wire::kTriggerHostHandles},
        {wire::CMD_GET_TRIGGER_STATE, wire::kTriggerHostHandles},
        {wire::CMD_GET_TRIGGER_CAPS, wire::kTriggerHostHandles},
        {wire::CMD_GET_TRIGGER_COUNT, -1},
    };
    std::set<uint32_t> failing;  // commands whose exchange fails
    uint32_t inputs = 0;         // what CMD_READ_TRIGGER_INPUTS answers
    wire::TriggerBlock reply{};  // the reply of a program that answers a query itself
    bool alternativeStrobes = false;
    bool yieldOnWrites = false;  // lets another thread in between register writes

    // The command and any relay or trigger block are recorded before the failure check. So a
    // failing CMD_SET_TRIGGER_ALT still shows in Alternatives(), while its reply and result stay
    // untouched.
    HRESULT Send(uint32_t command, const void *parameters, uint32_t length, void *replyOut, uint32_t replyLength,
                 uint32_t, int32_t *result) override {
        std::lock_guard guard(mutex_);
        commands_.push_back(command);
        if (command == wire::CMD_SET_RELAY) {
            EXPECT_EQ(length, sizeof(wire::RelayBlock));
            relays_.push_back(*static_cast<const wire::RelayBlock *>(parameters));
        }
        if (command == wire::CMD_SET_TRIGGER || command == wire::CMD_SET_TRIGGER_ALT) {
            EXPECT_EQ(length, sizeof(wire::TriggerBlock));
            (command == wire::CMD_SET_TRIGGER ? sets_ : alternatives_)
                .push_back(*static_cast<const wire::TriggerBlock *>(parameters));
        }
        if (failing.count(command)) return E_FAIL;
        int32_t answer = command == wire::CMD_READ_TRIGGER_INPUTS ? int32_t(inputs) : 0;
        if (auto it = status.find(command); it != status.end()) answer = it->second;
        // The reply is cut to replyLength, so a shorter buffer receives only the start of the
        // block.
        if (replyOut) {
            wire::TriggerBlock out = reply;
            out.zero = uint32_t(answer);
            std::memcpy(replyOut, &out, std::min<size_t>(replyLength, sizeof out));
        }
        if (result) *result = answer;
        return S_OK;
    }
    // The yield comes before the lock, letting another thread write between a mask and its levels.
    // The two-thread test relies on this to expose interleaving.
    void WritePeripheral(uint32_t bus, uint32_t reg, uint16_t value) override {
        if (yieldOnWrites) std::this_thread::yield();
        std::lock_guard guard(mutex_);
        writes_.push_back({bus, reg, value});
    }
    bool StrobesByAlternativeCommand() const override { return alternativeStrobes; }

    std::vector<uint32_t> Commands() {
        std::lock_guard guard(mutex_);
        return commands_;
    }
    size_t Sent(uint32_t command) {
        std::lock_guard guard(mutex_);
        return size_t(std::count(commands_.begin(), commands_.end(), command));
    }
    std::vector<RegisterWrite> Writes() {
        std::lock_guard guard(mutex_);
        return writes_;
    }
    std::vector<wire::RelayBlock> Relays() {
        std::lock_guard guard(mutex_);
        return relays_;
    }
    std::vector<wire::TriggerBlock> Sets() {
        std::lock_guard guard(mutex_);
        return sets_;
    }
    std::vector<wire::TriggerBlock> Alternatives() {
        std::lock_guard guard(mutex_);
        return alternatives_;
    }
    // Clears only commands and register writes; relays, sets and alternatives keep accumulating
    // for the whole board.
    void Forget() {
        std::lock_guard guard(mutex_);
        commands_.clear();
        writes_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<uint32_t> commands_;
    std::vector<RegisterWrite> writes_;
    std::vector<wire::RelayBlock> relays_;
    std::vector<wire::TriggerBlock> sets_;
    std::vector<wire::TriggerBlock> alternatives_;
};

// A board name no other board of any test shares: it carries the process and a count.
std::string FreshBoardName() {
    // The pid keeps names apart across test processes, since holders of one name share lines
    // across processes. The atomic counter keeps them apart across calls and threads.
    static std::atomic<int> boards = 0;
    return "trigger lines test " + std::to_string(getpid()) + " " + std::to_string(boards++);
}

// The lines of a board as one process sees them; holders of the same name share them.
std::unique_ptr<TriggerLines> OpenLines(const std::string &boardName = FreshBoardName()) {
    // The default argument is evaluated on each call, so OpenLines() with no name gives a board no
    // other holder shares.
    std::unique_ptr<TriggerLines> lines = TriggerLines::Open(boardName);
    if (!lines) ADD_FAILURE() << "cannot open the trigger lines of " << boardName;
    return lines;
}

TEST(TriggerLines, CountIsTheProgramsOrSixteenWhenItDoesNotCount) {
    struct Case {
        int32_t status;
        bool fails;
        HRESULT hr;
        int32_t count;
    };
    // A negative status means the program does not count, giving kDefaultTriggerLines with S_OK; 0
    // and 24 are taken as they are. A failed exchange gives E_FAIL and leaves the -5 sentinel in
    // place.
    const Case cases[] = {
        {-1, false, S_OK, int32_t(wire::kDefaultTriggerLines)},
        {-7, false, S_OK, int32_t(wire::kDefaultTriggerLines)},
        {24, false, S_OK, 24},
        {0, false, S_OK, 0},
        {16, true, E_FAIL, -5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        RecordingBoard board;
        board.status[wire::CMD_GET_TRIGGER_COUNT] = c.status;
        if (c.fails) board.failing.insert(wire::CMD_GET_TRIGGER_COUNT);
        int32_t count = -5;
        EXPECT_EQ(TriggerLines::Count(board, &count), c.hr);
        EXPECT_EQ(count, c.count);
    }
}

TEST(TriggerLines, CapsAreTheProgramsUnlessItLeavesThemToTheHost) {
    const uint32_t strobe = wire::kTriggerCapInput | wire::kTriggerCapOutput | wire::kTriggerCapStrobe;
    const uint32_t plain = wire::kTriggerCapInput | wire::kTriggerCapOutput;
    const uint32_t relay = wire::kTriggerCapOutput | wire::kTriggerCapRelay;
    struct Case {
        int32_t line;
        int32_t status;
        HRESULT hr;
        uint32_t caps;
    };
    // When left to the host, caps follow the line's group: 0–3 strobe, 4–11 plain, 12–15 relay.
    // Lines outside 0–15 get 0 with S_OK, not an error. Status 0 takes the caps field of the
    // program's reply; -1 fails and leaves caps untouched.
    const Case cases[] = {
        {0, wire::kTriggerHostHandles, S_OK, strobe},
        {3, wire::kTriggerHostHandles, S_OK, strobe},
        {4, wire::kTriggerHostHandles, S_OK, plain},
        {11, wire::kTriggerHostHandles, S_OK, plain},
        {12, wire::kTriggerHostHandles, S_OK, relay},
        {15, wire::kTriggerHostHandles, S_OK, relay},
        {16, wire::kTriggerHostHandles, S_OK, 0},
        {-1, wire::kTriggerHostHandles, S_OK, 0},
        {2, 0, S_OK, 0x5A},  // the program's own answer, word 7 of its reply
        {2, -1, E_FAIL, 0xEE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << " status " << c.status);
        RecordingBoard board;
        board.status[wire::CMD_GET_TRIGGER_CAPS] = c.status;
        board.reply.caps = 0x5A;
        uint32_t caps = 0xEE;
        EXPECT_EQ(TriggerLines::Caps(board, c.line, &caps), c.hr);
        EXPECT_EQ(caps, c.caps);
    }
}

// One set on the host-driven path, from a fresh board, and all the host sends after asking
// the program.
struct HostSetCase {
    const char *what;
    int32_t line;
    int32_t state;
    // The four trigger arguments. They are copied into the block the program is asked with, and
    // for a pulse they also drive registers 6 to 10 of bus 4.
    TriggerArguments x;
    HRESULT hr;
    std::vector<RegisterWrite> writes;
    std::vector<wire::RelayBlock> relays;
};

TEST(TriggerLines, HostDrivenSetsWriteExactlyTheirLinesHardware) {
    const TriggerArguments none = kNoTriggerArguments;
    const HostSetCase cases[] = {
        {"line 2 high: the forced mask and levels only", 2, 1, none, S_OK, {{4, 0x20, 0x4}, {4, 0x21, 0x4}}, {}},
        {"a pulse on line 0: also its line, delay and width",
         0,
         1,
         {40, 8, 0, 0},
         S_OK,
         {{4, 0x20, 0x1}, {4, 0x21, 0x1}, {4, 6, 0x1}, {4, 7, 0xF7}, {4, 8, 0xFF}, {4, 9, 0xFF}, {4, 10, 0xFF}},
         {}},
        {"line 3 low", 3, 0, none, S_OK, {{4, 0x20, 0x8}, {4, 0x21, 0x0}}, {}},
        {"line 1 released", 1, 2, none, S_OK, {{4, 0x20, 0x0}, {4, 0x21, 0x0}}, {}},
        {"line 1 in a state that changes nothing", 1, 7, none, S_OK, {{4, 0x20, 0x0}, {4, 0x21, 0x0}}, {}},
        {"line 5 low: the plain lines' free mask and levels", 5, 0, none, S_OK, {{3, 6, 0xFFFD}, {3, 2, 0x0}}, {}},
        {"line 11 high", 11, 1, none, S_OK, {{3, 6, 0xFF7F}, {3, 2, 0x80}}, {}},
        {"relay line 13 on", 13, 1, none, S_OK, {}, {{1, 1}}},
        {"relay line 13, state 2 is on as well", 13, 2, none, S_OK, {}, {{1, 1}}},
        {"relay line 15 off", 15, 0, none, S_OK, {}, {{3, 0}}},
        {"a fourth argument", 3, 1, {-1, -1, -1, 5}, E_NOTIMPL, {}, {}},
        {"the line past the last", 16, 1, none, E_FAIL, {}, {}},
        {"a negative line", -1, 1, none, E_FAIL, {}, {}},
    };
    // A new board and a new name for each case, so no line forced by an earlier case shows in the
    // masks.
    for (const HostSetCase &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingBoard board;
        auto lines = OpenLines();
        EXPECT_EQ(lines->SetState(board, c.line, c.state, c.x), c.hr);
        ASSERT_EQ(board.Sets().size(), 1u) << "the program is asked first";
        // Every case, refused ones too, first asks the program with CMD_SET_TRIGGER. The block
        // carries the line and state as uint32_t, so line -1 travels as 0xFFFFFFFF.
        const wire::TriggerBlock asked{0, uint32_t(c.line), uint32_t(c.state), {c.x[0], c.x[1], c.x[2], c.x[3]}, 0};
        EXPECT_TRUE(SameBlock(board.Sets()[0], asked));
        EXPECT_EQ(board.Writes(), c.writes);
        const std::vector<wire::RelayBlock> relays = board.Relays();
        ASSERT_EQ(relays.size(), c.relays.size());
        for (size_t i = 0; i < relays.size(); ++i) {
            EXPECT_EQ(relays[i].relay, c.relays[i].relay);
            EXPECT_EQ(relays[i].on, c.relays[i].on);
        }
        EXPECT_TRUE(board.Alternatives().empty());
    }
}

TEST(TriggerLines, ForcedLinesAccumulateInTheMasksTheLogicIsWritten) {
    RecordingBoard board;
    auto lines = OpenLines();
    ASSERT_EQ(lines->SetState(board, 0, 1, kNoTriggerArguments), S_OK);
    ASSERT_EQ(lines->SetState(board, 2, 0, kNoTriggerArguments), S_OK);
    ASSERT_EQ(lines->SetState(board, 6, 1, kNoTriggerArguments), S_OK);
    board.Forget();
    ASSERT_EQ(lines->SetState(board, 3, 1, kNoTriggerArguments), S_OK);
    // The bus 4 registers carry every forced line at bit n, plain ones included. After 0 high, 2
    // low and 6 high, setting 3 high gives mask 0x4D (bits 0, 2, 3, 6) and levels 0x49 (bits 0, 3,
    // 6).
    EXPECT_EQ(board.Writes(), (std::vector<RegisterWrite>{{4, 0x20, 0x4D}, {4, 0x21, 0x49}}));
    board.Forget();
    ASSERT_EQ(lines->SetState(board, 0, 2, kNoTriggerArguments), S_OK);
    EXPECT_EQ(board.Writes(), (std::vector<RegisterWrite>{{4, 0x20, 0x4C}, {4, 0x21, 0x49}}));
    board.Forget();
    ASSERT_EQ(lines->SetState(board, 7, 0, kNoTriggerArguments), S_OK);
    EXPECT_EQ(board.Writes(), (std::vector<RegisterWrite>{{3, 6, 0xFFF3}, {3, 2, 0x04}}));
}

TEST(TriggerLines, AlternativeBoardsSendTheSetTwiceForStrobeLines) {
    struct Case {
        const char *what;
        int32_t line;
        bool altFails;
        HRESULT hr;
        size_t alternatives;
        std::vector<RegisterWrite> writes;
    };
    // With alternativeStrobes, a strobe line sends CMD_SET_TRIGGER_ALT twice with the
    // CMD_SET_TRIGGER block and writes no registers. The first failing alternative stops with
    // E_FAIL, so only one is recorded. Plain lines still go to the registers.
    const Case cases[] = {
        {"strobe line 1", 1, false, S_OK, 2, {}},
        {"the alternative command fails", 1, true, E_FAIL, 1, {}},
        {"a plain line goes to the trigger logic", 6, false, S_OK, 0, {{3, 6, 0xFFFB}, {3, 2, 0x4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingBoard board;
        board.alternativeStrobes = true;
        if (c.altFails) board.failing.insert(wire::CMD_SET_TRIGGER_ALT);
        auto lines = OpenLines();
        const TriggerArguments x = {40, 8, 3, 0};
        EXPECT_EQ(lines->SetState(board, c.line, 1, x), c.hr);
        const std::vector<wire::TriggerBlock> alternatives = board.Alternatives();
        ASSERT_EQ(alternatives.size(), c.alternatives);
        for (const wire::TriggerBlock &block : alternatives) EXPECT_TRUE(SameBlock(block, board.Sets()[0]));
        EXPECT_EQ(board.Writes(), c.writes);
    }
}

TEST(TriggerLines, AProgramThatHandlesTheLinesIsTheOnlyOneAsked) {
    struct Case {
        const char *what;
        int32_t status;
        bool fails;
        HRESULT hr;
        uint32_t state;
    };
    // Statuses 0 and 2 both count as handled: only the two commands are sent, no register is
    // written, and GetState returns the reply's state field. -1 is a refusal and a failed exchange
    // is an error. Both give E_FAIL and leave state at 0xEE.
    const Case cases[] = {
        {"handled", 0, false, S_OK, 1},
        {"handled with another positive status", 2, false, S_OK, 1},
        {"refused", -1, false, E_FAIL, 0xEE},
        {"not answered", 0, true, E_FAIL, 0xEE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingBoard board;
        board.status[wire::CMD_SET_TRIGGER] = c.status;
        board.status[wire::CMD_GET_TRIGGER_STATE] = c.status;
        board.reply.state = 1;
        if (c.fails) board.failing = {wire::CMD_SET_TRIGGER, wire::CMD_GET_TRIGGER_STATE};
        auto lines = OpenLines();
        EXPECT_EQ(lines->SetState(board, 13, 1, kNoTriggerArguments), c.hr);
        uint32_t state = 0xEE;
        EXPECT_EQ(lines->GetState(board, 5, &state), c.hr);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(board.Commands(), (std::vector<uint32_t>{wire::CMD_SET_TRIGGER, wire::CMD_GET_TRIGGER_STATE}));
        EXPECT_TRUE(board.Writes().empty());
    }
}

TEST(TriggerLines, AForcedLineAnswersItsLevelWithoutReadingTheInputs) {
    RecordingBoard board;
    board.inputs = 0;
    auto lines = OpenLines();
    uint32_t state = 0xEE;

    // A forced line answers its forced level, not its input: high while inputs are 0, low while
    // bit 5 is set. No input read is sent either time.
    ASSERT_EQ(lines->SetState(board, 5, 1, kNoTriggerArguments), S_OK);
    EXPECT_EQ(lines->GetState(board, 5, &state), S_OK);
    EXPECT_EQ(state, 1u);
    board.inputs = 1u << 5;
    ASSERT_EQ(lines->SetState(board, 5, 0, kNoTriggerArguments), S_OK);
    EXPECT_EQ(lines->GetState(board, 5, &state), S_OK);
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(board.Sent(wire::CMD_READ_TRIGGER_INPUTS), 0u);

    // State 2 releases the line, so the next read sends one CMD_READ_TRIGGER_INPUTS and finds bit
    // 5 set.
    ASSERT_EQ(lines->SetState(board, 5, 2, kNoTriggerArguments), S_OK);
    EXPECT_EQ(lines->GetState(board, 5, &state), S_OK);
    EXPECT_EQ(state, 1u) << "released, it follows its input";
    EXPECT_EQ(board.Sent(wire::CMD_READ_TRIGGER_INPUTS), 1u);

    ASSERT_EQ(lines->SetState(board, 5, 0, kNoTriggerArguments), S_OK);
    lines->ForgetOverrides();
    EXPECT_EQ(lines->GetState(board, 5, &state), S_OK);
    EXPECT_EQ(state, 1u) << "a board brought up afresh forces nothing";

    state = 0xEE;
    // Lines outside 0–15 give E_FAIL and leave state unchanged.
    EXPECT_EQ(lines->GetState(board, 16, &state), E_FAIL);
    EXPECT_EQ(lines->GetState(board, -1, &state), E_FAIL);
    EXPECT_EQ(state, 0xEEu);
}

// Two threads force their own line high and release it again and again, and end forced
// high: the remembered lines and the last state the logic was given must hold both, and
// every mask written is followed by its levels, not by another thread's mask. The threads
// share one holder of the board's lines, or hold them each, as two processes do.
TEST(TriggerLines, TwoThreadsSettingLinesAtOnceKeepEachOthersChanges) {
    constexpr int kRounds = 2000;
    for (bool holderEach : {false, true}) {
        SCOPED_TRACE(holderEach ? "a holder each" : "one holder");
        RecordingBoard board;
        board.yieldOnWrites = true;
        const std::string name = FreshBoardName();
        auto firstLines = OpenLines(name);
        // Without holderEach, both threads drive one TriggerLines; with it, two holders of the
        // same name share the forced lines.
        auto secondLines = holderEach ? OpenLines(name) : nullptr;
        TriggerLines &secondHolder = holderEach ? *secondLines : *firstLines;
        auto drive = [&](TriggerLines &lines, int32_t line) {
            for (int round = 0; round < kRounds; ++round) {
                EXPECT_EQ(lines.SetState(board, line, 1, kNoTriggerArguments), S_OK);
                EXPECT_EQ(lines.SetState(board, line, 2, kNoTriggerArguments), S_OK);
            }
            EXPECT_EQ(lines.SetState(board, line, 1, kNoTriggerArguments), S_OK);
        };
        std::thread first(drive, std::ref(*firstLines), 0);
        std::thread second(drive, std::ref(secondHolder), 1);
        first.join();
        second.join();

        const std::vector<RegisterWrite> writes = board.Writes();
        // Each set on a strobe line writes mask then levels. Each thread makes 2 * kRounds + 1
        // sets, which is 4 * kRounds + 2 writes. Two threads give 16004 writes for 2000 rounds.
        ASSERT_EQ(writes.size(), size_t(2 * (4 * kRounds + 2)));
        // Starting from index 0, writes must alternate mask, levels. A mask written between
        // another thread's mask and levels would land on an odd index.
        for (size_t i = 0; i < writes.size(); i += 2) {
            ASSERT_EQ(writes[i].reg, wire::kStrobeForcedMask) << "write " << i;
            ASSERT_EQ(writes[i + 1].reg, wire::kStrobeForcedLevels) << "write " << i + 1;
        }
        // Both threads end with their line forced high, so the last pair is 0x3 whichever thread
        // wrote it.
        EXPECT_EQ(writes[writes.size() - 2].value, 0x3) << "the logic's last mask has both lines";
        EXPECT_EQ(writes[writes.size() - 1].value, 0x3) << "and their levels";
        uint32_t state = 0;
        for (int32_t line : {0, 1}) {
            EXPECT_EQ(firstLines->GetState(board, line, &state), S_OK);
            EXPECT_EQ(state, 1u);
        }
        EXPECT_EQ(board.Sent(wire::CMD_READ_TRIGGER_INPUTS), 0u) << "both lines are remembered as forced";
    }
}

// Every process that has a board open holds its lines under the board's name: a set from one
// writes each group with the lines the others forced in it, and only the board's program
// starting afresh, or the last holder letting go, forgets them. Another name (another board,
// or another start of this one) shares nothing.
TEST(TriggerLines, HoldersOfOneBoardShareTheLinesTheyForced) {
    const std::string name = FreshBoardName();
    auto first = OpenLines(name);
    auto second = OpenLines(name);
    auto elsewhere = OpenLines();
    RecordingBoard board;
    ASSERT_EQ(first->SetState(board, 2, 1, kNoTriggerArguments), S_OK);
    ASSERT_EQ(first->SetState(board, 9, 0, kNoTriggerArguments), S_OK);
    board.Forget();
    ASSERT_EQ(second->SetState(board, 0, 1, kNoTriggerArguments), S_OK);
    ASSERT_EQ(second->SetState(board, 4, 1, kNoTriggerArguments), S_OK);
    EXPECT_EQ(board.Writes(),
              (std::vector<RegisterWrite>{{4, 0x20, 0x205}, {4, 0x21, 0x5}, {3, 6, 0xFFDE}, {3, 2, 0x1}}));
    uint32_t state = 0xEE;
    EXPECT_EQ(first->GetState(board, 0, &state), S_OK);
    EXPECT_EQ(state, 1u) << "forced by the other holder";
    EXPECT_EQ(board.Sent(wire::CMD_READ_TRIGGER_INPUTS), 0u);

    board.Forget();
    ASSERT_EQ(elsewhere->SetState(board, 1, 1, kNoTriggerArguments), S_OK);
    EXPECT_EQ(board.Writes(), (std::vector<RegisterWrite>{{4, 0x20, 0x2}, {4, 0x21, 0x2}}));

    second->ForgetOverrides();
    EXPECT_EQ(first->GetState(board, 2, &state), S_OK);
    EXPECT_EQ(board.Sent(wire::CMD_READ_TRIGGER_INPUTS), 1u) << "forgotten for every holder";
    ASSERT_EQ(first->SetState(board, 9, 0, kNoTriggerArguments), S_OK);

    first.reset();
    second.reset();
    board.Forget();
    ASSERT_EQ(OpenLines(name)->SetState(board, 4, 1, kNoTriggerArguments), S_OK);
    EXPECT_EQ(board.Writes(), (std::vector<RegisterWrite>{{3, 6, 0xFFFE}, {3, 2, 0x1}}))
        << "line 9 went with the last holder";
}

}  // namespace
}  // namespace korvo
