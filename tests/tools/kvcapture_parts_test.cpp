// The tool's own parsing: identifiers, format codes, frame file names, channel lists and pipes.
#include "channel_list.h"
#include "formats.h"
#include "frame_files.h"
#include "options.h"
#include "pipe_choice.h"
#include "text.h"

#include <korvo_base/guid_text.h>

#include <cstring>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace kvcapture;

TEST(KvcaptureParts, IdentifiersReadBackAsTheyWereWritten) {
    // Hex digits are read in either case, and GuidText writes them back in upper case with braces.
    auto id = ParseGuid("{1571d839-1B03-4318-95BF-0689651C087C}");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->Data1, 0x1571D839u);
    EXPECT_EQ(id->Data4[7], 0x7C);
    EXPECT_EQ(korvo::base::GuidText(*id), "{1571D839-1B03-4318-95BF-0689651C087C}");
    // The braces may be left out, but only as a pair.
    EXPECT_TRUE(ParseGuid("1571D839-1B03-4318-95BF-0689651C087C"));
    // These are refused: empty text, a last group one digit short, a '+' in place of a dash, a
    // digit that is not hex, and an opening brace without its closing one.
    for (const char *bad : {"", "{1571D839-1B03-4318-95BF-0689651C087}", "{1571D839-1B03-4318-95BF+0689651C087C}",
                            "{1571D839-1B03-4318-95BF-0689651C087G}", "{1571D839-1B03-4318-95BF-0689651C087C"})
        EXPECT_FALSE(ParseGuid(bad)) << bad;
}

TEST(KvcaptureParts, FormatCodesAndTheirFrameSizes) {
    // Codes are read as hexadecimal with 0x or as decimal, so 520 reads as 0x208.
    EXPECT_EQ(ParseFormatCode("0x208"), 0x208);
    EXPECT_EQ(ParseFormatCode("520"), 0x208);
    EXPECT_EQ(ParseFormatCode("0x20"), KV_FORMAT_RGB32);
    // A well-formed number that names no known format is refused, just as a word is.
    EXPECT_EQ(ParseFormatCode("0x300"), std::nullopt);
    EXPECT_EQ(ParseFormatCode("mono"), std::nullopt);
    EXPECT_EQ(FrameBytes(KV_FORMAT_MONO8, 640, 480), 640u * 480);
    EXPECT_EQ(FrameBytes(KV_FORMAT_RGB24, 720, 480), 720u * 480 * 3);
    EXPECT_EQ(FrameBytes(KV_FORMAT_RGB32, 720, 480), 720u * 480 * 4);
    // 8 × 2 pixels take 32 bytes, two bytes a pixel.
    EXPECT_EQ(FrameBytes(KV_FORMAT_MONO10, 8, 2), 32u);
    // This checks a lower bound of 96 bytes, so the size may include padding.
    EXPECT_GE(FrameBytes(KV_FORMAT_YUV444_PLANAR10, 8, 2), 6u * 8 * 2);  // three planes of 16-bit cells
}

TEST(KvcaptureParts, FrameFilesNumberEveryPercentD) {
    // Every %d is replaced by the number, in the directory as well as in the name. A path without
    // %d stays the same for every frame.
    EXPECT_EQ(FramePath("out/frame-%d.bmp", 7), "out/frame-7.bmp");
    EXPECT_EQ(FramePath("%d/%d.tif", 12), "12/12.tif");
    EXPECT_EQ(FramePath("still.jpg", 3), "still.jpg");
    EXPECT_TRUE(HasFrameNumber("a%d.bmp"));
    // Only %d counts as a frame number. Other % sequences are left as they stand.
    EXPECT_FALSE(HasFrameNumber("a%5.bmp"));
}

TEST(KvcaptureParts, ChannelListsNameEachChannelOnce) {
    struct Case {
        const char *text;
        int channelCount;
        std::optional<std::vector<int>> channels;
    };
    // Channels run from 0 to channelCount − 1. Ranges are inclusive and ascending, items keep the
    // order written, and any channel named twice, even through an overlapping range, makes the
    // whole list refused.
    const Case cases[] = {
        {"0-3", 4, std::vector{0, 1, 2, 3}},
        {"0,2", 4, std::vector{0, 2}},
        {"3,0-1", 4, std::vector{3, 0, 1}},
        {"2", 4, std::vector{2}},
        {"0", 1, std::vector{0}},
        {"0-4", 4, std::nullopt},
        {"3-1", 4, std::nullopt},
        {"1,1", 4, std::nullopt},
        {"0-2,2", 4, std::nullopt},
        {"", 4, std::nullopt},
        {"0,", 4, std::nullopt},
        {"-1", 4, std::nullopt},
        {"a", 4, std::nullopt},
        {"0", 0, std::nullopt},
    };
    // Comparing the optionals checks both whether a list came back and what it holds.
    for (const Case &c : cases) EXPECT_EQ(ParseChannelList(c.text, c.channelCount), c.channels) << c.text;
}

// Reads --pipe and --pipe-param as the stream command does; says why it refuses.
std::optional<PipeChoice> ReadPipe(const std::vector<std::string> &arguments, bool &accepted) {
    auto options = Options::Parse(arguments, {{"--pipe", true}, {"--pipe-param", true}});
    std::optional<PipeChoice> choice;
    // accepted is false when either the option parse or ReadPipeChoice fails. choice is returned
    // either way, and it may be empty even when accepted is true.
    accepted = options && ReadPipeChoice(*options, choice);
    return choice;
}

struct PipeCase {
    std::vector<std::string> arguments;
    // EXPECT_EQ compares this pointer by address, so the choice must point at the library's own
    // GUID object.
    const GUID *guid;
    PipeKind kind;
    std::pair<size_t, uint32_t> word;  // a payload word and its value
    uint32_t quality;
    // These stay unset when the case gives no region edge.
    std::optional<uint32_t> left, right;
};

TEST(KvcaptureParts, PipesAreChosenByNameWithTheParametersEachTakes) {
    const PipeKind board = PipeKind::Board;
    // Every case except jpeg and region has kind Board. video-output, given no parameters, leaves
    // its payload words at zero, word 40 included.
    const PipeCase cases[] = {
        {{"--pipe", "jpeg", "--pipe-param", "quality=90"}, &KV_PIPE_JPEG, PipeKind::Jpeg, {0, 0}, 90, {}, {}},
        {{"--pipe", "bayer", "--pipe-param", "pattern=gbrg"}, &KV_PIPE_BAYER, board, {0, 3}, 0, {}, {}},
        {{"--pipe", "code12", "--pipe-param", "word3=0x10,word47=7"}, &KV_PIPE_CODE12, board, {3, 16}, 0, {}, {}},
        {{"--pipe", "video-output"}, &KV_PIPE_VIDEO_OUTPUT, board, {40, 0}, 0, {}, {}},
        {{"--pipe", "region", "--pipe-param", "left=8,right=64"}, &KV_PIPE_REGION, PipeKind::Region, {0, 0}, 0, 8, 64},
    };
    for (const PipeCase &c : cases) {
        SCOPED_TRACE(c.arguments.back());
        bool accepted = false;
        auto choice = ReadPipe(c.arguments, accepted);
        ASSERT_TRUE(accepted && choice);
        EXPECT_EQ(choice->guid, c.guid);
        EXPECT_EQ(choice->kind, c.kind);
        // code12 accepts word47 while word48 is refused below, so payload words are indexed 0 to
        // 47.
        EXPECT_EQ(choice->words[c.word.first], c.word.second);
        EXPECT_EQ(choice->quality, c.quality);
        EXPECT_EQ(choice->left, c.left);
        EXPECT_EQ(choice->right, c.right);
    }
    bool accepted = false;
    // Giving no --pipe at all is accepted and chooses nothing.
    EXPECT_FALSE(ReadPipe({}, accepted));
    EXPECT_TRUE(accepted) << "no pipe";

    // These are refused: an unknown name, --pipe-param without --pipe, quality 0, a parameter
    // belonging to another pipe, an unknown Bayer pattern, a word index past 47, a parameter with
    // no value, and word parameters given to region.
    const std::vector<std::string> refused[] = {
        {"--pipe", "sepia"},
        {"--pipe-param", "quality=9"},
        {"--pipe", "jpeg", "--pipe-param", "quality=0"},
        {"--pipe", "jpeg", "--pipe-param", "pattern=rggb"},
        {"--pipe", "bayer", "--pipe-param", "pattern=rgbg"},
        {"--pipe", "code1", "--pipe-param", "word48=1"},
        {"--pipe", "code2", "--pipe-param", "word1"},
        {"--pipe", "region", "--pipe-param", "word0=1"},
    };
    for (const auto &arguments : refused) {
        SCOPED_TRACE(arguments.back());
        EXPECT_FALSE(ReadPipe(arguments, accepted));
        EXPECT_FALSE(accepted);
    }
    // The names come back in this fixed order.
    EXPECT_EQ(PipeNames(),
              "jpeg, code1, code2, code3, bayer, video-output, code8, code9, region, code12, code13, code14");
}

TEST(KvcaptureParts, ARegionLiesInsideThePicture) {
    PipeChoice region;
    region.kind = PipeKind::Region;
    // Unset edges take the picture's edges, so an empty region covers the whole 640 × 480.
    auto whole = RegionInside(region, 640, 480);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->right, 640);
    EXPECT_EQ(whole->bottom, 480);
    region.left = 100, region.top = 20, region.right = 164, region.bottom = 84;
    auto part = RegionInside(region, 640, 480);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->left, 100);
    EXPECT_EQ(part->bottom, 84);
    // A right edge of 164 lies past a width of 160.
    EXPECT_FALSE(RegionInside(region, 160, 480)) << "past the right edge";
    // A right edge equal to the left one leaves zero width, which is refused.
    region.right = 100;
    EXPECT_FALSE(RegionInside(region, 640, 480)) << "empty";
}

}  // namespace
