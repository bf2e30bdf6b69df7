// What the Birch HD sends its DSP program, watched through a recording port: input codes by
// variant, the receiver memories' pieces, the input set-up's busy poll, the scaled size from
// the scaler or the size registers, and the scaler's masks.
#include "models/birchhd_commands.h"

#include <korvo_wire/mailbox.h>

#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace korvo;

// One recorded exchange: the command word and a copy of the parameter bytes as sent.
struct Sent {
    uint32_t command;
    std::vector<uint8_t> parameters;

    // Reads the index-th 32-bit word in host byte order, with memcpy avoiding an unaligned load.
    // The parameters must hold at least 4 * index + 4 bytes, which is not checked.
    uint32_t Word(size_t index) const {
        uint32_t word = 0;
        std::memcpy(&word, parameters.data() + 4 * index, 4);
        return word;
    }
};

// Records every exchange; `answer` plays the program: it may fill the reply and gives the
// result word.
class RecordingPort final : public BoardCommands {
public:
    // The default program fills nothing and answers result 0.
    std::function<uint32_t(const Sent &, uint8_t *reply, uint32_t replyLength)> answer = [](auto &, auto *, auto) {
        return 0u;
    };
    std::vector<Sent> sent;

    // The time-out argument is ignored and the return is always S_OK, so failures can only be
    // played through the result word.
    HRESULT Exchange(uint32_t command, const void *parameters, uint32_t length, void *reply, uint32_t replyLength,
                     uint32_t, uint32_t *result) override {
        const auto *bytes = static_cast<const uint8_t *>(parameters);
        sent.push_back({command, std::vector<uint8_t>(bytes, bytes + length)});
        // The reply starts as a copy of the request, cut to the shorter length, before answer may
        // overwrite it. A read piece's reply therefore begins with its own 12-byte header.
        if (reply) std::memcpy(reply, parameters, std::min(length, replyLength));
        const uint32_t word = answer(sent.back(), static_cast<uint8_t *>(reply), replyLength);
        if (result) *result = word;
        return S_OK;
    }
};

struct InputCodeCase {
    int32_t videoType, input;
    uint32_t variant;
    // No value means the combination has no code and must be refused.
    std::optional<uint32_t> code;
};

TEST(BirchHdInputCodes, ComeFromTheVariantsTable) {
    // The same videoType and input can map to different codes by variant: 0 and 1 give 0x04 on
    // variant 2 but 0x01 on variant 4. Input 9, videoType 5 and videoType -1 have no code.
    const InputCodeCase cases[] = {
        {0, 1, 2, 0x04}, {0, 1, 4, 0x01}, {0, 3, 1, 0x01}, {4, 8, 3, 0x0A}, {1, 3, 2, 0x5C}, {1, 3, 4, 0x54},
        {3, 2, 1, 0x96}, {1, 6, 2, {}},   {2, 3, 1, {}},   {0, 9, 2, {}},   {5, 0, 2, {}},   {-1, 0, 2, {}},
    };
    for (const InputCodeCase &c : cases)
        EXPECT_EQ(BirchHdInputCode(c.videoType, c.input, c.variant), c.code)
            << "videoType " << c.videoType << " input " << c.input << " variant " << c.variant;
}

TEST(BirchHdReceiverMemory, AReadMovesOnePieceOfAtMost256Bytes) {
    RecordingPort port;
    port.answer = [](const Sent &sent, uint8_t *reply, uint32_t) {
        // Plays the memory: after the 12-byte header it writes Word(1) bytes counting up from the
        // requested address, so buffer byte i must equal 4 + i.
        for (uint32_t i = 0; i < sent.Word(1); ++i) reply[12 + i] = uint8_t(sent.Word(0) + i);
        return 0u;
    };
    // 300 bytes is more than one piece, and the 0xEE fill shows which bytes the read left alone.
    std::vector<uint8_t> buffer(300, 0xEE);
    ASSERT_EQ(ReadReceiverPiece(port, ReceiverMemory::Edid, 4, buffer.data(), uint32_t(buffer.size())), S_OK);
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].command, wire::CMD_EDID);
    // A 12-byte header of address, length and direction words, then room for a 256-byte piece.
    EXPECT_EQ(port.sent[0].parameters.size(), 268u);
    EXPECT_EQ(port.sent[0].Word(0), 4u);
    EXPECT_EQ(port.sent[0].Word(1), 256u);
    EXPECT_EQ(port.sent[0].Word(2), 0u) << "direction: read";
    for (size_t i = 0; i < 256; ++i) ASSERT_EQ(buffer[i], uint8_t(4 + i)) << i;
    for (size_t i = 256; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "past the piece: " << i;
}

TEST(BirchHdReceiverMemory, AWriteGoesInPiecesAtAdvancingAddresses) {
    RecordingPort port;
    std::vector<uint8_t> data(600);
    std::iota(data.begin(), data.end(), uint8_t(0));
    constexpr uint32_t kAddress = 0x40;
    ASSERT_EQ(WriteReceiverMemory(port, ReceiverMemory::Hdcp, kAddress, data.data(), uint32_t(data.size())), S_OK);
    // 600 bytes from 0x40 split as 256 + 256 + 88. Each piece's address moves on by the bytes
    // already sent, giving 0x40, 0x140 and 0x240.
    const uint32_t pieces[][2] = {{kAddress, 256}, {kAddress + 256, 256}, {kAddress + 512, 88}};
    ASSERT_EQ(port.sent.size(), std::size(pieces));
    for (size_t i = 0; i < std::size(pieces); ++i) {
        const Sent &sent = port.sent[i];
        EXPECT_EQ(sent.command, wire::CMD_HDCP);
        EXPECT_EQ(sent.Word(0), pieces[i][0]);
        EXPECT_EQ(sent.Word(1), pieces[i][1]);
        EXPECT_EQ(sent.Word(2), 1u) << "direction: write";
        // Each piece carries its data after the 12-byte header, taken from the source at the
        // piece's offset from kAddress.
        EXPECT_EQ(std::memcmp(sent.parameters.data() + 12, data.data() + (pieces[i][0] - kAddress), pieces[i][1]), 0);
    }
}

TEST(BirchHdReceiverMemory, ANegativeStatusFailsAndNullBuffersAreRefused) {
    RecordingPort port;
    // uint32_t(-1) becomes a negative status once the word is read as signed.
    port.answer = [](auto &, auto *, auto) { return uint32_t(-1); };
    uint8_t buffer[600] = {};
    EXPECT_EQ(ReadReceiverPiece(port, ReceiverMemory::Edid, 0, buffer, 8), E_FAIL);
    EXPECT_EQ(WriteReceiverMemory(port, ReceiverMemory::Hdcp, 0, buffer, sizeof buffer), E_FAIL);
    // One read plus only the first of the write's three pieces: the write stops at its first
    // failed piece.
    EXPECT_EQ(port.sent.size(), 2u) << "a failed piece ends the transfer";
    EXPECT_EQ(ReadReceiverPiece(port, ReceiverMemory::Edid, 0, nullptr, 8), E_POINTER);
    EXPECT_EQ(WriteReceiverMemory(port, ReceiverMemory::Hdcp, 0, nullptr, 8), E_POINTER);
    // Null buffers are refused with E_POINTER before any exchange, so the count stays at 2.
    EXPECT_EQ(port.sent.size(), 2u);
}

TEST(BirchHdInputSetUp, PollsTheStatusUntilTheInputIsReady) {
    RecordingPort port;
    // The status answers 1 twice, then 0, so the set-up sends one set-input request and three
    // status polls.
    int busyAnswers = 2;
    port.answer = [&](const Sent &sent, auto *, auto) {
        return sent.command == wire::CMD_HD_INPUT_STATUS && busyAnswers-- > 0 ? 1u : 0u;
    };
    KvVideoConfig video{};
    video.width = 1920;
    ASSERT_EQ(SetUpInput(port, 0x85, video), S_OK);
    ASSERT_EQ(port.sent.size(), 4u);
    EXPECT_EQ(port.sent[0].command, wire::CMD_HD_SET_INPUT);
    // 144 bytes: three words, the last being the input code passed in, then the KvVideoConfig
    // copied unchanged from byte 12.
    ASSERT_EQ(port.sent[0].parameters.size(), 144u);
    EXPECT_EQ(port.sent[0].Word(0), 0u);
    EXPECT_EQ(port.sent[0].Word(1), 0u);
    EXPECT_EQ(port.sent[0].Word(2), 0x85u);
    EXPECT_EQ(std::memcmp(port.sent[0].parameters.data() + 12, &video, sizeof video), 0);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(port.sent[i].command, wire::CMD_HD_INPUT_STATUS);
}

TEST(BirchHdScaledSize, ComesFromTheSizeRegistersWithoutAScaler) {
    RecordingPort port;
    // Indexed by the register number the request carries in Word(1), and answers with that
    // register's value. Variant 1 has no scaler, so the size comes from these registers.
    const uint32_t registers[6] = {0, 0x2, 0xD0, 0x02, 0xF0, 0x00};
    port.answer = [&](const Sent &sent, auto *, auto) {
        EXPECT_EQ(sent.command, wire::CMD_BOARD_REGISTER);
        EXPECT_EQ(sent.Word(0), 1u) << "a read";
        return registers[sent.Word(1)];
    };
    int32_t width = 0, height = 0;
    ASSERT_EQ(ReadScaledSize(port, 1, &width, &height), S_OK);
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 480) << "register 1 bit 1 doubles the 240 lines";
}

TEST(BirchHdScaledSize, ComesFromTheScalerOnVariantsThreeAndFour) {
    for (uint32_t variant : {3u, 4u}) {
        RecordingPort port;
        port.answer = [](const Sent &, uint8_t *reply, uint32_t) {
            const uint16_t size[2] = {1280, 720};
            // Two 16-bit values at reply byte 4 play the scaler's answer, from which the size is
            // read.
            std::memcpy(reply + 4, size, sizeof size);
            return 0u;
        };
        int32_t width = 0, height = 0;
        ASSERT_EQ(ReadScaledSize(port, variant, &width, &height), S_OK);
        ASSERT_EQ(port.sent.size(), 1u);
        EXPECT_EQ(port.sent[0].command, wire::CMD_SCALER_QUERY);
        EXPECT_EQ(port.sent[0].parameters, std::vector<uint8_t>(64, 0));
        EXPECT_EQ(width, 1280);
        EXPECT_EQ(height, 720);
    }
}

// Bit b sits in byte b / 8 at position b % 8, lowest bit first. Bit 19, for instance, is byte 2,
// shift 3.
bool BitOf(const ScalerMask &mask, int bit) { return (mask[size_t(bit / 8)] >> (bit % 8)) & 1; }

TEST(BirchHdScalerMasks, KeepEverySecondColumnAndLineWhenHalving) {
    const ScalerWindow window{400, 300, 16, 8, 200, 150};
    const ScalerMasks masks = BuildScalerMasks(window);
    struct Axis {
        const ScalerMask &mask;
        int start, source;
    };
    for (const Axis &axis :
         {Axis{masks.columns, window.left, window.sourceWidth}, Axis{masks.lines, window.top, window.sourceHeight}}) {
        // Every bit up to and including the window's start is set.
        for (int bit = 0; bit <= axis.start; ++bit) EXPECT_TRUE(BitOf(axis.mask, bit)) << "before the window " << bit;
        for (int bit = axis.start + 1; bit < axis.start + axis.source; ++bit)
            EXPECT_EQ(BitOf(axis.mask, bit), (bit - axis.start) % 2 == 0) << "in the window " << bit;
        // From the end of the source span up to bit 2047, all bits are set again.
        for (int bit = axis.start + axis.source; bit < 2048; ++bit)
            EXPECT_TRUE(BitOf(axis.mask, bit)) << "past the window " << bit;
    }
}

}  // namespace
