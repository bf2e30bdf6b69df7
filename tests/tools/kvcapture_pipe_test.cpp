// kvcapture streaming through pipes against the emulator: the codec plug-in's JPEG encoder,
// whose pictures it saves as files, and the board's pipes by name.
#include "emulator_process.h"
#include "jpeg_pictures.h"
#include "kvcapture_process.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::Joined;
using korvo::test::Outcome;
using korvo::test::RunKvcapture;
using korvo::test::RunningEmulator;
using korvo::test::RunProgram;
using korvo::test::TempDir;

const std::vector<std::string> kFastBoards = {"--boards", "alder:2", "--fps", "300"};

std::vector<uint8_t> ReadBytes(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct JpegCase {
    std::vector<std::string> extra;
    int width, height;
    bool grey;
};

TEST(KvcapturePipe, TheJpegPipeSavesEachFrameAsAJpegFileOfTheBars) {
    RunningEmulator emulator(kFastBoards);
    TempDir out;
    const JpegCase cases[] = {
        {{}, 640, 480, false},
        {{"--format", "0x208", "--width", "320", "--height", "240", "--pipe-param", "quality=60"}, 320, 240, true},
    };
    for (const JpegCase &c : cases) {
        SCOPED_TRACE(Joined(c.extra));
        const std::string pattern = out.Path() + "/f-%d.jpg";
        std::vector<std::string> arguments{"stream",   "--model", "alder",    "--pipe", "jpeg",
                                           "--frames", "10",      "--output", pattern};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        Outcome stream = RunKvcapture(arguments);
        ASSERT_EQ(stream.exitCode, 0) << stream.err;
        EXPECT_TRUE(
            std::regex_match(stream.out, std::regex(R"(frames=10 drops=\d+ fps=\d+\.\d cpu_us_per_frame=.*\n)")))
            << stream.out;
        for (int frame = 0; frame < 10; ++frame) {
            const std::string path = out.Path() + "/f-" + std::to_string(frame) + ".jpg";
            EXPECT_NE(RunProgram("file", {"-b", path}).out.find("JPEG image data"), std::string::npos) << path;
            std::string error;
            auto picture = korvo::test::DecodeJpeg(ReadBytes(path), error);
            ASSERT_TRUE(picture) << path << ": " << error;
            EXPECT_EQ(picture->width, c.width);
            EXPECT_EQ(picture->height, c.height);
            EXPECT_EQ(korvo::test::MissingBars(*picture, c.grey), std::vector<std::string>{}) << path;
        }
        EXPECT_FALSE(korvo::test::PathExists(out.Path() + "/f-10.jpg")) << "ten frames asked for";
    }
}

struct BoardPipeCase {
    std::vector<std::string> pipe;
    const char *payloadStart;  // the DSP's copy of the payload, in hexadecimal
};

// Each pipe leaves its payload with the board's DSP (which keeps it after the pipe has gone),
// so the board shows that the stream ran through the pipe asked for, with its parameters.
TEST(KvcapturePipe, BoardPipesByNameStreamWithTheirParameters) {
    RunningEmulator emulator(kFastBoards);
    const BoardPipeCase cases[] = {
        {{"--pipe", "video-output"}, "00000000"},
        {{"--pipe", "code1", "--pipe-param", "word0=0x11"}, "11000000"},
        {{"--pipe", "code3", "--pipe-param", "word0=0x33,word1=0x44"}, "3300000044000000"},
        {{"--pipe", "bayer", "--pipe-param", "pattern=bggr"}, "04000000"},
        {{"--pipe", "code12", "--pipe-param", "word0=7"}, "07000000"},
        // Converted by the library: three planes, each rectangle's left (x, x/2, x/2) and top.
        {{"--pipe", "region", "--pipe-param", "left=64,top=32,right=320,bottom=240"},
         "03000000400020002000200020002000"},
    };
    for (const BoardPipeCase &c : cases) {
        SCOPED_TRACE(Joined(c.pipe));
        std::vector<std::string> arguments{"stream", "--model", "alder", "--frames", "20"};
        arguments.insert(arguments.end(), c.pipe.begin(), c.pipe.end());
        Outcome stream = RunKvcapture(arguments);
        EXPECT_EQ(stream.exitCode, 0) << stream.err;
        EXPECT_TRUE(stream.out.starts_with("frames=20 ")) << stream.out;
        const std::string pipes = emulator.Ctl({"pipes", "0"}).out;
        EXPECT_NE(pipes.find(std::string(" params=") + c.payloadStart), std::string::npos) << pipes;
    }
}

}  // namespace
