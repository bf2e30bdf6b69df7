// The camera serial line and the Camera Link controls against a recording board: the blocks
// the program is sent (set-up order, chunks and their deadlines, receive requests, register
// reads and writes) and what the caller gets back from the program's answers.
#include "board/serial_line.h"

#include "models/camera_link_controls.h"
#include "platform/clock.h"

#include <korvo_wire/mailbox.h>

#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace korvo {
namespace {

// One record per Exchange call. `words` holds only the whole words of the parameter block (length
// / 4), while `bytes` keeps every byte, so a trailing partial word shows only in `bytes`.
struct Sent {
    uint32_t command;
    std::vector<uint32_t> words;  // the parameter block as words
    std::string bytes;            // and as bytes
    uint32_t timeoutMs;
};

// Records every exchange; `answer` fills the reply and gives the result word.
class RecordingBoard final : public BoardCommands {
public:
    std::vector<Sent> sent;
    // The number the answer returns becomes the result word and overwrites the first four bytes of
    // the reply. An answer that supplies data must therefore write it from offset 4, as the
    // receive test does. The default accepts nothing and reports success.
    std::function<uint32_t(const Sent &, uint8_t *reply)> answer = [](const Sent &, uint8_t *) { return 0u; };

    // Always returns S_OK. A refusal reaches the code under test only through the result word, for
    // example 0xFFFFFFFF in the refusal test. The reply is assembled in a zeroed 512-byte block,
    // and replyLength bytes of it are copied out.
    HRESULT Exchange(uint32_t command, const void *parameters, uint32_t length, void *reply, uint32_t replyLength,
                     uint32_t timeoutMs, uint32_t *result) override {
        Sent record{command, std::vector<uint32_t>(length / 4),
                    length ? std::string(static_cast<const char *>(parameters), length) : std::string(), timeoutMs};
        // Copies length / 4 * 4 bytes: a 10-byte block fills 2 words and loses its last 2 bytes
        // there.
        if (length) std::memcpy(record.words.data(), parameters, length / 4 * 4);
        sent.push_back(record);
        uint8_t block[512] = {};
        const uint32_t word = answer(record, block);
        std::memcpy(block, &word, 4);
        if (reply) std::memcpy(reply, block, replyLength);
        if (result) *result = word;
        return S_OK;
    }
};

// The block's third word must be the stop bits and its fourth the parity. The case {19200, 8, 1,
// 0} must send {19200, 8, 0, 1}, so a swapped order fails.
TEST(SerialLine, SetUpSendsStopBitsBeforeParity) {
    struct Case {
        int32_t baud, dataBits, parity, stopBits;
    };
    for (const Case &c : {Case{9600, 8, 0, 1}, Case{115200, 7, 2, 2}, Case{19200, 8, 1, 0}}) {
        RecordingBoard board;
        ASSERT_EQ(SetupSerialLine(board, c.baud, c.dataBits, c.parity, c.stopBits), S_OK);
        ASSERT_EQ(board.sent.size(), 1u);
        EXPECT_EQ(board.sent[0].command, wire::CMD_SERIAL_SETUP);
        EXPECT_EQ(board.sent[0].words, (std::vector<uint32_t>{uint32_t(c.baud), uint32_t(c.dataBits),
                                                              uint32_t(c.stopBits), uint32_t(c.parity)}));
    }
}

// A repeating alphabet, "abc…zab…" for 28 bytes, so chunks sent twice, skipped or out of order
// change the reassembled text.
std::string Pattern(size_t length) {
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i) text[i] = char('a' + i % 26);
    return text;
}

TEST(SerialLine, SendsInChunksTheProgramTakesAndInOrder) {
    struct Case {
        size_t length;
        uint32_t acceptedPerCommand;
        std::vector<uint32_t> chunks;
    };
    // Each send block is 256 bytes: a count word and a milliseconds-left word, then the data, and
    // a chunk offers at most 247 bytes. 600 bytes go as 247 + 247 + 106. In the last case the
    // program takes 200 of the first 247, so the next offer is the remaining 100.
    const Case cases[] = {
        {600, 1000, {247, 247, 106}},
        {247, 1000, {247}},
        {248, 1000, {247, 1}},
        {0, 1000, {}},
        // A program that takes less than offered is offered the rest again.
        {300, 200, {247, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        RecordingBoard board;
        // The program accepts the smaller of what is offered and its own limit, and the result
        // word reports that count back to SendSerial.
        board.answer = [&](const Sent &sent, uint8_t *) { return std::min(sent.words[0], c.acceptedPerCommand); };
        const std::string data = Pattern(c.length);
        uint32_t length = uint32_t(c.length);
        // The length goes in as the byte count to send and comes back as the count actually sent.
        ASSERT_EQ(SendSerial(board, &length, data.data(), 60000), S_OK);
        EXPECT_EQ(length, c.length);
        std::vector<uint32_t> chunks;
        std::string moved;
        for (const Sent &sent : board.sent) {
            EXPECT_EQ(sent.command, wire::CMD_SERIAL_SEND);
            EXPECT_EQ(sent.bytes.size(), 256u);
            EXPECT_GT(sent.words[1], 0u) << "milliseconds left";
            EXPECT_LE(sent.words[1], 60000u);
            chunks.push_back(sent.words[0]);
            // Reassembles only the accepted bytes, starting at offset 8. It matches the data only
            // if every offer starts right after what was accepted before.
            moved += sent.bytes.substr(8, std::min(sent.words[0], c.acceptedPerCommand));
        }
        EXPECT_EQ(chunks, c.chunks);
        EXPECT_EQ(moved, data);
    }
}

// The default answer accepts 0 bytes, so the send keeps offering until its 50 ms run out. It still
// returns S_OK and reports 0 bytes sent. With a time-out of 0 no block is sent at all.
TEST(SerialLine, SendStopsAtTheDeadline) {
    RecordingBoard board;
    // Nothing is accepted: only the deadline ends the send.
    const uint32_t started = platform::TickCount();
    uint32_t length = 10;
    ASSERT_EQ(SendSerial(board, &length, "0123456789", 50), S_OK);
    EXPECT_GE(platform::TickCount() - started, 50u);
    EXPECT_EQ(length, 0u);

    RecordingBoard untouched;
    length = 10;
    ASSERT_EQ(SendSerial(untouched, &length, "0123456789", 0), S_OK);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(untouched.sent.empty()) << "a time-out of 0 sends nothing";
}

// Each request asks for the room left in the buffer. After "KOR" 3 of 6 bytes remain, the empty
// answer leaves 3, and "VO\r" fills it: requests 6, 3, 3. An empty answer does not end the receive
// early.
TEST(SerialLine, ReceiveGathersWhatArrivesUntilFull) {
    RecordingBoard board;
    std::deque<std::string> arriving = {"KOR", "", "VO\r"};
    board.answer = [&](const Sent &sent, uint8_t *reply) {
        EXPECT_EQ(sent.command, wire::CMD_SERIAL_RECEIVE);
        EXPECT_EQ(sent.bytes.size(), 256u);
        std::string piece = arriving.empty() ? "" : arriving.front();
        if (!arriving.empty()) arriving.pop_front();
        std::memcpy(reply + 4, piece.data(), piece.size());
        return uint32_t(piece.size());
    };
    char buffer[6] = {};
    uint32_t length = sizeof buffer;
    ASSERT_EQ(ReceiveSerial(board, &length, buffer, 60000), S_OK);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::string(buffer, length), "KORVO\r");
    std::vector<uint32_t> wanted;
    for (const Sent &sent : board.sent) wanted.push_back(sent.words[0]);
    EXPECT_EQ(wanted, (std::vector<uint32_t>{6, 3, 3}));
}

// Each poll takes 5 ms, so the 120 ms time-out spans many empty polls. It ends with S_OK and
// length 0, not with an error.
TEST(SerialLine, ReceiveOfNothingEndsAfterItsTimeOutWithLengthZero) {
    RecordingBoard board;
    // Like the program, each poll waits a little for bytes that do not come.
    board.answer = [](const Sent &, uint8_t *) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0u;
    };
    char buffer[16];
    uint32_t length = sizeof buffer;
    const uint32_t started = platform::TickCount();
    ASSERT_EQ(ReceiveSerial(board, &length, buffer, 120), S_OK);
    EXPECT_GE(platform::TickCount() - started, 120u);
    EXPECT_EQ(length, 0u);
}

TEST(SerialLine, RefusedCommandsAndMissingPointersFail) {
    RecordingBoard board;
    // A result word of 0xFFFFFFFF makes both send and receive fail with E_FAIL. A null length
    // pointer or null buffer fails with E_POINTER.
    board.answer = [](const Sent &, uint8_t *) { return 0xFFFFFFFFu; };
    char buffer[8] = {};
    uint32_t length = sizeof buffer;
    EXPECT_EQ(SendSerial(board, &length, buffer, 1000), E_FAIL);
    length = sizeof buffer;
    EXPECT_EQ(ReceiveSerial(board, &length, buffer, 1000), E_FAIL);
    EXPECT_EQ(SendSerial(board, nullptr, buffer, 1000), E_POINTER);
    EXPECT_EQ(ReceiveSerial(board, &length, nullptr, 1000), E_POINTER);
}

// Read-modify-write of register 1, both steps with a 60000 ms time-out. The read block is {1, 1,
// 0} and the write block is {0, 1, value}. Only bit 2 (0x4) may change: 0x7 disabled gives 0x3 and
// 0xFFFFFFFF gives 0xFFFFFFFB. An unchanged 0x4 is still written.
TEST(CameraLinkControls, ControlBitChangesOnlyBitTwoOfRegisterOne) {
    struct Case {
        uint32_t before;
        bool enable;
        uint32_t written;
    };
    for (const Case &c : {Case{0x7, false, 0x3}, Case{0x3, true, 0x7}, Case{0x0, true, 0x4}, Case{0x4, true, 0x4},
                          Case{0xFFFFFFFF, false, 0xFFFFFFFB}}) {
        RecordingBoard board;
        // Only the read (first word 1) answers with the register's value; the write answers 0.
        board.answer = [&](const Sent &sent, uint8_t *) { return sent.words[0] == 1 ? c.before : 0u; };
        ASSERT_EQ(SetCameraControlBit(board, c.enable), S_OK);
        ASSERT_EQ(board.sent.size(), 2u);
        for (const Sent &sent : board.sent) {
            EXPECT_EQ(sent.command, wire::CMD_BOARD_REGISTER);
            EXPECT_EQ(sent.timeoutMs, 60000u);
        }
        EXPECT_EQ(board.sent[0].words, (std::vector<uint32_t>{1, 1, 0})) << "read register 1";
        EXPECT_EQ(board.sent[1].words, (std::vector<uint32_t>{0, 1, c.written})) << "write register 1";
    }
}

// The reply is the result word followed by four status words. The answer writes all five, Exchange
// puts the result 0 over the first, and the caller gets words 1 to 4. The request carries no
// parameter block.
TEST(CameraLinkControls, LinkStatusIsTheFourWordsAfterTheResult) {
    RecordingBoard board;
    board.answer = [](const Sent &, uint8_t *reply) {
        const uint32_t words[5] = {0, 0x11, 0x22, 0x33, 0x44};
        std::memcpy(reply, words, sizeof words);
        return 0u;
    };
    std::array<uint32_t, 4> words{};
    ASSERT_EQ(ReadCameraLinkStatus(board, &words), S_OK);
    EXPECT_EQ(words, (std::array<uint32_t, 4>{0x11, 0x22, 0x33, 0x44}));
    ASSERT_EQ(board.sent.size(), 1u);
    EXPECT_EQ(board.sent[0].command, wire::CMD_CL_STATUS);
    EXPECT_TRUE(board.sent[0].bytes.empty());
}

}  // namespace
}  // namespace korvo
