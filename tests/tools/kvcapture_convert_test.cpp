// kvcapture convert over real raw files: YUV frames of each layout into RGB, RGB into planar
// 4:2:2, and the requests it refuses, each with its exit code and reason.
#include "emulator_process.h"
#include "kvcapture_process.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::Joined;
using korvo::test::Outcome;
using korvo::test::RunKvcapture;
using korvo::test::TempDir;

using Bytes = std::vector<uint8_t>;

void WriteBytes(const std::string &path, const Bytes &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two reds share U = 90, V = 240: Y = 81 gives R,G,B 254,0,0 and Y = 126 gives 255,51,51.
TEST(KvcaptureConvert, RawFilesAreConverted) {
    struct Case {
        std::vector<std::string> options;
        Bytes in, out;
    };
    const Case cases[] = {
        // UYVY, an odd width: the third column stays 0, as does every fourth byte.
        {{"--from", "0x10F", "--to", "0x20", "--width", "3", "--height", "2"},
         {90, 81, 240, 126, 255, 255, 90, 81, 240, 126, 255, 255},
         {0, 0, 254, 0, 51, 51, 255, 0, 0, 0, 0, 0, 0, 0, 254, 0, 51, 51, 255, 0, 0, 0, 0, 0}},
        // YUY2 to R,G,B (decimal codes): black, Y = 235 (254), and a red that is exactly 3 but 2
        // in doubles.
        {{"--from", "272", "--to", "8216", "--width", "4", "--height", "1"},
         {16, 128, 235, 128, 46, 128, 46, 108},
         {0, 0, 0, 254, 254, 254, 2, 51, 34, 2, 51, 34}},
        // 4:2:0 with an odd height: one chroma row for the first two, none for the third.
        {{"--from", "0x10C", "--to", "0x18", "--width", "2", "--height", "3"},
         {81, 126, 81, 126, 99, 99, 90, 240},
         {0, 0, 254, 51, 51, 255, 0, 0, 254, 51, 51, 255, 0, 0, 0, 0, 0, 0}},
        // 32-bit red, green, blue to 4:2:2: Y 61, 173 (the odd third pixel's stays 0), then the
        // pair's U and V.
        {{"--from", "0x20", "--to", "0x111", "--width", "3", "--height", "1"},
         {0, 0, 255, 9, 0, 255, 0, 9, 255, 0, 0, 9},
         {61, 173, 0, 72, 132}},
    };
    TempDir dir;
    const std::string in = dir.Path() + "/in.raw", out = dir.Path() + "/out.raw";
    for (const Case &c : cases) {
        SCOPED_TRACE(Joined(c.options));
        WriteBytes(in, c.in);
        std::vector<std::string> arguments{"convert"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {in, out});
        const Outcome converted = RunKvcapture(arguments);
        EXPECT_EQ(converted.exitCode, 0) << converted.err;
        EXPECT_EQ(ReadBytes(out), c.out);
    }
}

TEST(KvcaptureConvert, RequestsItCannotServeAreRefusedWithTheReason) {
    TempDir dir;
    const std::string in = dir.Path() + "/in.raw", out = dir.Path() + "/out.raw";
    WriteBytes(in, Bytes(10, 0x80));
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string says;
    };
    const Case cases[] = {
        {{"--from", "0x18", "--to", "0x20", "--width", "2", "--height", "1", in, out},
         2,
         "no conversion from 0x18 to 0x20"},
        {{"--from", "0x10F", "--to", "0x20", "--width", "4", "--height", "2", in, out},
         1,
         "holds 10 bytes, but a 4x2 image in format 0x10F takes 16"},
        {{"--from", "uyvy", "--to", "0x20", "--width", "4", "--height", "2", in, out}, 2, "bad --from 'uyvy'"},
        {{"--from", "0x10F", "--to", "0x20", "--width", "0", "--height", "2", in, out}, 2, "bad --width '0'"},
        {{"--from", "0x10F", "--to", "0x20", "--width", "4", in, out}, 2, "needs --width and --height"},
        {{"--from", "0x10F", "--to", "0x20", "--width", "4", "--height", "2", in}, 2, "the input and the output file"},
        {{"--from", "0x10F", "--to", "0x20", "--width", "4", "--height", "2", dir.Path() + "/missing.raw", out},
         1,
         "cannot read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        std::vector<std::string> arguments{"convert"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome refused = RunKvcapture(arguments);
        EXPECT_EQ(refused.exitCode, c.exitCode);
        EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
        EXPECT_FALSE(std::ifstream(out).good()) << "an output file was written";
    }
}

}  // namespace
