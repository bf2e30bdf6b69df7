// The tool's own parsing: identifiers, format codes, frame file names and channel lists.
#include "channel_list.h"
#include "formats.h"
#include "frame_files.h"
#include "text.h"

#include <korvo_base/guid_text.h>

#include <cstring>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace kvcapture;

TEST(KvcaptureParts, IdentifiersReadBackAsTheyWereWritten) {
    auto id = ParseGuid("{1571d839-1B03-4318-95BF-0689651C087C}");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->Data1, 0x1571D839u);
    EXPECT_EQ(id->Data4[7], 0x7C);
    EXPECT_EQ(korvo::base::GuidText(*id), "{1571D839-1B03-4318-95BF-0689651C087C}");
    EXPECT_TRUE(ParseGuid("1571D839-1B03-4318-95BF-0689651C087C"));
    for (const char *bad : {"", "{1571D839-1B03-4318-95BF-0689651C087}", "{1571D839-1B03-4318-95BF+0689651C087C}",
                            "{1571D839-1B03-4318-95BF-0689651C087G}", "{1571D839-1B03-4318-95BF-0689651C087C"})
        EXPECT_FALSE(ParseGuid(bad)) << bad;
}

TEST(KvcaptureParts, FormatCodesAndTheirFrameSizes) {
    EXPECT_EQ(ParseFormatCode("0x208"), 0x208);
    EXPECT_EQ(ParseFormatCode("520"), 0x208);
    EXPECT_EQ(ParseFormatCode("0x20"), KV_FORMAT_RGB32);
    EXPECT_EQ(ParseFormatCode("0x300"), std::nullopt);
    EXPECT_EQ(ParseFormatCode("mono"), std::nullopt);
    EXPECT_EQ(FrameBytes(KV_FORMAT_MONO8, 640, 480), 640u * 480);
    EXPECT_EQ(FrameBytes(KV_FORMAT_RGB24, 720, 480), 720u * 480 * 3);
    EXPECT_EQ(FrameBytes(KV_FORMAT_RGB32, 720, 480), 720u * 480 * 4);
    EXPECT_EQ(FrameBytes(KV_FORMAT_MONO10, 8, 2), 32u);
    EXPECT_GE(FrameBytes(KV_FORMAT_YUV444_PLANAR10, 8, 2), 6u * 8 * 2);  // three planes of 16-bit cells
}

TEST(KvcaptureParts, FrameFilesNumberEveryPercentD) {
    EXPECT_EQ(FramePath("out/frame-%d.bmp", 7), "out/frame-7.bmp");
    EXPECT_EQ(FramePath("%d/%d.tif", 12), "12/12.tif");
    EXPECT_EQ(FramePath("still.jpg", 3), "still.jpg");
    EXPECT_TRUE(HasFrameNumber("a%d.bmp"));
    EXPECT_FALSE(HasFrameNumber("a%5.bmp"));
}

TEST(KvcaptureParts, ChannelListsNameEachChannelOnce) {
    struct Case {
        const char *text;
        int channelCount;
        std::optional<std::vector<int>> channels;
    };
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
    for (const Case &c : cases) EXPECT_EQ(ParseChannelList(c.text, c.channelCount), c.channels) << c.text;
}

}  // namespace
