// kvcapture as a user runs it: a separate process against a running emulator.
#include "emulator_process.h"
#include "kvcapture_process.h"

#include <korvo/korvo.h>
#include <korvo_base/guid_text.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::base::GuidText;
using korvo::test::ErrorTo;
using korvo::test::Joined;
using korvo::test::Outcome;
using korvo::test::RunKvcapture;
using korvo::test::RunningEmulator;
using korvo::test::RunProgram;
using korvo::test::TempDir;

// Frames come fast, so that grabbing and streaming take little time.
const std::vector<std::string> kFastBoards = {"--boards", "alder:2,birch:5", "--fps", "300"};

// The emulator is started with one Alder (variant 2) and one Birch (variant 5). `list` still shows
// cedar, with boards=0, although no Cedar runs. Its columns are padded, so the expected strings
// keep the spaces.
TEST(Kvcapture, ListInfoAndStatusOfEmulatedBoards) {
    RunningEmulator emulator({"--boards", "alder:2,birch:5"});
    Outcome list = RunKvcapture({"list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.out.find("alder    Alder     boards=1\n"), std::string::npos);
    EXPECT_NE(list.out.find("cedar    Cedar     boards=0\n"), std::string::npos);

    Outcome info = RunKvcapture({"info", "--model", "birch"});
    EXPECT_EQ(info.exitCode, 0);
    // The variant printed is the number after the colon in `birch:5` of `--boards`.
    EXPECT_NE(info.out.find("model=Birch\nmodel_code=2\nvariant=5\n"), std::string::npos);

    // `status` opens Alder board 0 and must report it open.
    Outcome status = RunKvcapture({"status", "--model", "alder", "--index", "0"});
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_NE(status.out.find("open=1\n"), std::string::npos);
}

// Alder index 0 is `alder:2` and index 1 is `alder:3`, since boards of one model count up in the
// order `--boards` gives them. The two Alders list different inputs and connector ranges, the
// Cedar adds channels, and the Birch lists nothing of its own.
TEST(Kvcapture, InputsFollowTheBoardModelAndVariant) {
    RunningEmulator emulator({"--boards", "alder:2,alder:3,cedar:1,birch:5"});
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> lines;  // before the two lines every board has
    };
    const Case cases[] = {
        {{"--model", "alder"},
         {"composite connectors=0-8 standards=ntsc,pal", "svideo    connectors=0-5 standards=ntsc,pal",
          "rgb       connectors=0-2 standards=ntsc,pal", "ypbpr     connectors=0-2 standards=ntsc,pal",
          "rs170     connectors=0-8 standards=ntsc,pal", "rgb+s     connectors=0-2 standards=ntsc,pal",
          "ypbpr+s   connectors=0-2 standards=ntsc,pal"}},
        {{"--model", "alder", "--index", "1"},
         {"composite connectors=0-2 standards=ntsc,pal", "svideo    connectors=0 standards=ntsc,pal"}},
        {{"--model", "cedar"},
         {"composite connectors=0 channels=0-3 standards=ntsc,pal",
          "rs170     connectors=0 channels=0-3 standards=ntsc,pal"}},
        {{"--model", "birch"}, {}},
    };
    // Each case's arguments follow the `inputs` command word.
    for (const Case &c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        std::vector<std::string> arguments{"inputs"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        Outcome inputs = RunKvcapture(arguments);
        EXPECT_EQ(inputs.exitCode, 0);
        std::string expected;
        for (const auto &line : c.lines) expected += line + "\n";
        // The whole output is compared with EXPECT_EQ, so line order and column padding both
        // count. For Birch the expected text is just these two lines.
        expected +=
            "current   the board's own configuration and input\n"
            "config    --config GUID: any source configuration (see kvcapture configs)\n";
        EXPECT_EQ(inputs.out, expected);
    }
}

TEST(Kvcapture, CameraConfigurationsAndSettingsLiveInTheConfigurationFile) {
    TempDir home;
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);  // the default file, private to this test
    TempDir other;
    const std::string otherFile = other.Path() + "/cameras.kvx";

    // These adds and the setting land in the default file under XDG_CONFIG_HOME. "Elsewhere" goes
    // to otherFile, so the default `camera list` shows only two cameras.
    EXPECT_EQ(RunKvcapture({"camera", "add", "Front Cam", "--input", "ypbpr+s", "--standard", "pal"}).exitCode, 0);
    EXPECT_EQ(RunKvcapture({"camera", "add", "Bench", "--input", "rgb", "--square"}).exitCode, 0);
    EXPECT_EQ(RunKvcapture({"camera", "add", "Elsewhere", "--config", GuidText(KV_SOURCE_CONFIG_COMPOSITE_PAL),
                            "--file", otherFile})
                  .exitCode,
              0);
    // The value is stored as given, so `get` later prints "0x10", not 16.
    EXPECT_EQ(RunKvcapture({"setting", "set", "kvDefaultAnalogConfigInput", "0x10"}).exitCode, 0);

    Outcome list = RunKvcapture({"camera", "list"});
    // `list` shows what each camera comes to, not only what was given. ypbpr+s with pal becomes
    // ccir 720x576, and rgb with --square becomes ntsc square 640x480.
    EXPECT_EQ(list.out, "Front Cam: ypbpr+s pal ccir 720x576\nBench: rgb ntsc square 640x480\n");
    Outcome find = RunKvcapture({"camera", "find", "Front Cam"});
    EXPECT_EQ(find.exitCode, 0);
    EXPECT_EQ(find.out, "ypbpr+s pal ccir 720x576\n");
    EXPECT_EQ(RunKvcapture({"camera", "list", "--file", otherFile}).out, "Elsewhere: composite pal ccir 720x576\n");
    EXPECT_EQ(RunKvcapture({"setting", "get", "kvDefaultAnalogConfigInput"}).out, "0x10\n");
    // kvCedarStandard was never set, so the value given with --default is printed.
    EXPECT_EQ(RunKvcapture({"setting", "get", "kvCedarStandard", "--default", "1"}).out, "1\n");

    // The default file lives at XDG_CONFIG_HOME/korvo/kvconfig.kvx.
    std::ifstream file(home.Path() + "/korvo/kvconfig.kvx");
    std::stringstream text;
    text << file.rdbuf();
    // The camera's element name has '_' in place of the space of "Front Cam".
    EXPECT_NE(text.str().find("<Front_Cam"), std::string::npos);

    // `configs` lists built-in configurations by GUID after "builtin ", and stored cameras by name
    // after "stored  ".
    Outcome configs = RunKvcapture({"configs"});
    EXPECT_NE(
        configs.out.find("builtin " + GuidText(KV_SOURCE_CONFIG_COMPOSITE_NTSC) + " composite ntsc ccir 720x480\n"),
        std::string::npos);
    EXPECT_NE(configs.out.find("stored  Bench: rgb ntsc square 640x480\n"), std::string::npos);

    EXPECT_EQ(RunKvcapture({"camera", "delete", "Bench"}).exitCode, 0);
    EXPECT_EQ(RunKvcapture({"camera", "list"}).out, "Front Cam: ypbpr+s pal ccir 720x576\n");
    // Once deleted, a camera is no longer found: the exit code is 1 and the message names it.
    Outcome missing = RunKvcapture({"camera", "find", "Bench"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "kvcapture: no camera configuration 'Bench'\n");
    // The variable is unset so it does not reach later tests in this process.
    unsetenv("XDG_CONFIG_HOME");
}

// Each image is checked with `file -b`, so the format must be one a standard tool recognises, not
// just a file with the right name.
TEST(Kvcapture, GrabWritesImagesThatStandardToolsRead) {
    RunningEmulator emulator(kFastBoards);
    TempDir out;
    struct Case {
        const char *file;
        std::vector<std::string> extra;
        const char *fileSays;
    };
    const std::vector<std::string> alder = {"--model", "alder"};
    // The extension picks the format. --gray gives an 8-bit BMP, svideo with pal gives 720x576,
    // and the Birch with a digital configuration gives 1280x720.
    const Case cases[] = {
        {"colour-%d.bmp", alder, "PC bitmap, Windows 3.x format, 720 x 480 x 24"},
        {"gray-%d.bmp", {"--model", "alder", "--gray"}, "PC bitmap, Windows 3.x format, 720 x 480 x 8"},
        {"colour-%d.jpg", alder, "JPEG image data"},
        {"colour-%d.tif", alder, "TIFF image data"},
        {"pal-%d.bmp", {"--model", "alder", "--input", "svideo", "--standard", "pal"}, "720 x 576 x 24"},
        {"camera-link-%d.bmp",
         {"--model", "birch", "--config", GuidText(KV_SOURCE_CONFIG_DIGITAL_YPBPR_1280X720)},
         "1280 x 720 x 24"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string pattern = out.Path() + "/" + c.file;
        // Three frames per case, so the pattern's %d becomes 0, 1 and 2.
        std::vector<std::string> arguments{"grab", "--frames", "3", "--output", pattern};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        Outcome grab = RunKvcapture(arguments);
        ASSERT_EQ(grab.exitCode, 0) << grab.err;
        for (int frame = 0; frame < 3; ++frame) {
            // For example "colour-%d.jpg" at frame 2 becomes "colour-2.jpg". Grab prints each path
            // it writes on a line of its own.
            std::string path = std::regex_replace(pattern, std::regex("%d"), std::to_string(frame));
            EXPECT_NE(grab.out.find(path + "\n"), std::string::npos);
            EXPECT_NE(RunProgram("file", {"-b", path}).out.find(c.fileSays), std::string::npos) << path;
        }
    }
    // colour-2.tif is the last of the three TIFF frames. tiffinfo confirms the size and that LZW
    // compression is used.
    Outcome tiff = RunProgram("tiffinfo", {out.Path() + "/colour-2.tif"});
    EXPECT_EQ(tiff.exitCode, 0) << tiff.err;
    EXPECT_NE(tiff.out.find("Image Width: 720 Image Length: 480"), std::string::npos) << tiff.out;
    EXPECT_NE(tiff.out.find("Compression Scheme: LZW"), std::string::npos) << tiff.out;
}

// regex_match over the whole output means stream prints this one line and nothing else. Drops,
// rate and CPU time vary from run to run, so only their number format is fixed.
TEST(Kvcapture, StreamEndsWithOneSummaryLine) {
    RunningEmulator emulator(kFastBoards);
    const std::regex summary(R"(frames=40 drops=\d+ fps=\d+\.\d cpu_us_per_frame=\d+\.\d\d\n)");
    // Both `--memory` kinds must end with the same summary line.
    for (const char *memory : {"user", "device"}) {
        SCOPED_TRACE(memory);
        Outcome stream = RunKvcapture({"stream", "--model", "alder", "--frames", "40", "--memory", memory});
        EXPECT_EQ(stream.exitCode, 0) << stream.err;
        EXPECT_TRUE(std::regex_match(stream.out, summary)) << stream.out;
        EXPECT_EQ(stream.err, "");  // no rate read-out when standard error is no terminal
    }
}

// A Cedar's channels one at a time: each selection names its channel to the board.
TEST(Kvcapture, GrabTakesEachChannelOfACedar) {
    // This Cedar runs at 300 fps rather than at its standard rate, so the grabs are quick.
    RunningEmulator emulator({"--boards", "cedar:1", "--fps", "300"});
    TempDir out;
    // Counting down from 3 means each grab switches away from the channel the last one left. A
    // channel that was not passed on would then show up in the stats.
    for (int channel = 3; channel >= 0; --channel) {
        SCOPED_TRACE(channel);
        const std::string path = out.Path() + "/channel-" + std::to_string(channel) + ".bmp";
        Outcome grab =
            RunKvcapture({"grab", "--model", "cedar", "--channel", std::to_string(channel), "--output", path});
        ASSERT_EQ(grab.exitCode, 0) << grab.err;
        EXPECT_EQ(grab.out, path + "\n");
        EXPECT_NE(RunProgram("file", {"-b", path}).out.find("720 x 480 x 24"), std::string::npos);
        // The emulator's stats for board 0 report which channel the board was last set to.
        EXPECT_EQ(korvo::test::ReadStats(emulator, 0)["input_channel"], uint64_t(channel));
    }
}

// All four channels at once at their standard rate, one destination each.
TEST(Kvcapture, StreamTakesAllChannelsOfACedarAtOnce) {
    // No --fps is given, so the Cedar runs at its standard rate.
    RunningEmulator emulator({"--boards", "cedar:1"});
    Outcome stream = RunKvcapture({"stream", "--model", "cedar", "--channels", "0-3", "--frames", "300"});
    ASSERT_EQ(stream.exitCode, 0) << stream.err;
    // Every channel delivers its 300 frames. Whether the board had to drop one meanwhile is a
    // matter of how busy the machine is (a buffer not given back within half a frame), so the
    // drops are only read here: no drops at the standard rate is checked by hand on a quiet
    // machine, and the frame path's speed in bench/.
    const std::regex summary(R"(channel=0 frames=300 drops=(\d+) fps=\d+\.\d\n)"
                             R"(channel=1 frames=300 drops=(\d+) fps=\d+\.\d\n)"
                             R"(channel=2 frames=300 drops=(\d+) fps=\d+\.\d\n)"
                             R"(channel=3 frames=300 drops=(\d+) fps=\d+\.\d\n)"
                             R"(total frames=1200 drops=(\d+) fps=\d+\.\d cpu_us_per_frame=\d+\.\d\d\n)");
    std::smatch counts;
    // Groups 1 to 4 capture each channel's drops, and group 5 the total drops.
    ASSERT_TRUE(std::regex_match(stream.out, counts, summary)) << stream.out;
    uint64_t perChannel = 0;
    // For example, drops of 0, 1, 0 and 2 sum to 3, and the total line must then say drops=3.
    for (size_t channel = 1; channel <= 4; ++channel) perChannel += std::stoull(counts[channel].str());
    EXPECT_EQ(std::stoull(counts[5].str()), perChannel) << stream.out;
}

TEST(Kvcapture, StreamShowsTheRateOnATerminal) {
    RunningEmulator emulator(kFastBoards);
    // ErrorTo::Terminal gives standard error a terminal. At 300 fps, 450 frames take about 1.5 s,
    // long enough for at least one of the once-a-second read-outs.
    Outcome stream = RunProgram(KVCAPTURE_PATH, {"stream", "--model", "alder", "--frames", "450"}, ErrorTo::Terminal);
    EXPECT_EQ(stream.exitCode, 0) << stream.err;
    // Standard output still carries just the summary; the read-out goes only to standard error.
    EXPECT_TRUE(std::regex_match(stream.out, std::regex(R"(frames=450 drops=\d+ fps=.*\n)"))) << stream.out;
    // Once a second over the same line, then a new line for whatever follows.
    EXPECT_TRUE(std::regex_search(stream.err, std::regex(R"(^\rkvcapture: \d+ frames, \d+\.\d fps, \d+ drops )")))
        << stream.err;
    EXPECT_TRUE(stream.err.ends_with("\r\n")) << stream.err;  // the terminal turns the new line into CR LF
}

// --help anywhere among a command's arguments shows that command's summary and usage, and
// runs nothing: no board is needed, and what the other arguments ask is not checked.
TEST(Kvcapture, HelpShowsACommandsUsageAndRunsNothing) {
    // With KORVO_RUNTIME_DIR pointing at an empty directory no board can be found. Help must
    // succeed anyway.
    TempDir empty;
    setenv("KORVO_RUNTIME_DIR", empty.Path().c_str(), 1);  // no boards at all
    struct Case {
        std::vector<std::string> arguments;
        const char *output;  // how standard output starts
    };
    // The grab case names a model that does not exist ("oak") and uses -h. Help still wins, since
    // other arguments are not checked.
    const Case cases[] = {
        {{"status", "--help"}, "open one board and show its video status\n\nusage: kvcapture status --model "},
        {{"grab", "--model", "oak", "-h"}, "capture frames and save each as an image file\n\nusage: kvcapture grab "},
        {{"--help"}, "usage: kvcapture COMMAND [OPTIONS]\n\ncommands:\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        Outcome help = RunKvcapture(c.arguments);
        // Help is a success: exit code 0, with nothing on standard error.
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_TRUE(help.out.starts_with(c.output)) << help.out;
    }
    // The variable is unset so later tests see their own emulator's runtime directory.
    unsetenv("KORVO_RUNTIME_DIR");
}

// Exit code 2 marks a request kvcapture refuses before running: bad or missing arguments. Exit
// code 1 marks a failure while running: no such board, a board that refuses, or a file that cannot
// be created.
TEST(Kvcapture, BadRequestsFailWithAnExitCodeAndAMessage) {
    RunningEmulator emulator(kFastBoards);
    TempDir out;
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char *message;  // a part of what standard error says
    };
    const std::string image = out.Path() + "/frame.bmp";
    // kFastBoards has one Alder, one Birch and no Cedar. So Alder index 3 and every Cedar case
    // fail with 1, and the Birch stream fails because the board refuses the input.
    const Case cases[] = {
        {{}, 2, "usage: kvcapture COMMAND"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"list", "extra"}, 2, "list takes no arguments"},
        {{"info"}, 2, "--model is required"},
        {{"info", "--model", "oak"}, 2, "no such model 'oak'"},
        {{"info", "--model", "alder", "--index", "x"}, 2, "bad --index 'x'"},
        {{"info", "--model", "alder", "--index"}, 2, "--index needs a value"},
        {{"info", "--model", "alder", "--index", "3"}, 1, "no alder board with index 3"},
        {{"status", "--model", "cedar"}, 1, "cannot open cedar board 0"},
        {{"grab", "--model", "cedar", "--output", image}, 1, "no cedar board with index 0"},
        {{"grab", "--model", "alder", "--output", image, "--input", "hdmi"}, 2, "no input named 'hdmi'"},
        {{"grab", "--model", "alder", "--output", image, "--input", "svideo", "--connector", "6"},
         2,
         "bad --connector '6' (a number from 0 to 5)"},
        {{"grab", "--model", "alder", "--output", image, "--standard", "secam"}, 2, "no standard 'secam'"},
        {{"grab", "--model", "alder", "--output", "/nonexistent/frame.bmp"},
         1,
         "/nonexistent/frame.bmp: cannot create the file"},
        {{"grab", "--model", "alder", "--output", out.Path() + "/frame.png"}, 2, "cannot tell the image format"},
        {{"grab", "--model", "alder", "--output", out.Path() + "/frame.jpg", "--gray"}, 2, "--gray writes .bmp"},
        {{"grab", "--model", "alder", "--output", image, "--frames", "2"}, 2, "needs %d in the output path"},
        {{"grab", "--model", "alder", "--output", image, "--frames", "0"}, 2, "bad --frames '0'"},
        {{"grab", "--model", "alder", "--output", image, "--frames", "-3"}, 2, "bad --frames '-3'"},
        {{"grab", "--model", "alder"}, 2, "--output is required"},
        {{"stream", "--model", "alder", "--frames", "many"}, 2, "bad --frames 'many'"},
        {{"stream", "--model", "alder", "--format", "0x999"}, 2, "unknown format code '0x999'"},
        {{"stream", "--model", "alder", "--memory", "disk"}, 2, "--memory is user or device"},
        {{"stream", "--model", "alder", "--channel", "1"}, 2, "bad --channel '1'"},
        {{"stream", "--model", "alder", "--config", "{00000000-0000-0000-0000-000000000001}"},
         2,
         "no source configuration '{00000000-0000-0000-0000-000000000001}'"},
        {{"stream", "--model", "alder", "--config", "composite"}, 2, "no source configuration 'composite'"},
        {{"stream", "--model", "alder", "--input", "rgb", "--camera", "Front"}, 2, "give one of --input, --config"},
        {{"stream", "--model", "birch"}, 1, "the board refuses that input"},
        {{"stream", "--model", "alder", "--channels", "0-1"}, 2, "bad --channels '0-1' (channels from 0 to 0"},
        {{"stream", "--model", "alder", "--channel", "0", "--channels", "0"}, 2, "give --channel or --channels"},
        {{"stream", "--model", "alder", "--pipe", "sepia"},
         2,
         "no pipe named 'sepia' (jpeg, code1, code2, code3, bayer, video-output, code8, code9, region, code12, "
         "code13, code14)"},
        {{"stream", "--model", "alder", "--pipe", "bayer", "--pipe-param", "pattern=x"},
         2,
         "bad --pipe-param 'pattern=x' (the bayer pipe takes pattern=rggb|grbg|gbrg|bggr"},
        {{"stream", "--model", "alder", "--pipe", "region", "--pipe-param", "right=700"},
         2,
         "the region 0,0-700,480 does not lie inside the 640x480 picture"},
        {{"stream", "--model", "alder", "--pipe", "code1", "--output", image}, 2, "--output goes with --pipe jpeg"},
        {{"stream", "--model", "alder", "--pipe", "jpeg", "--frames", "2", "--output", image},
         2,
         "more than one frame needs %d in the output path"},
        {{"camera", "rename", "x"}, 2, "camera takes add NAME"},
        {{"camera", "add", "x"}, 2, "camera add needs --input"},
        {{"setting", "get"}, 2, "setting takes get NAME"},
    };
    // Only part of standard error is matched, so the wording around each message may change.
    for (const Case &c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        Outcome outcome = RunKvcapture(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
    // Every case that names frame.bmp fails before writing it, so no frame.bmp may exist
    // afterwards.
    EXPECT_FALSE(korvo::test::PathExists(image));
}

// ---- The configuration file as careless users and many writers at once treat it ----

std::string ReadText(const std::string &path) {
    // Reading in binary keeps the bytes as they are, so the broken file can be compared exactly.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs kvcapture with `arguments` and `--file PATH`.
Outcome RunWithFile(std::vector<std::string> arguments, const std::string &path) {
    // `--file PATH` goes after all other arguments.
    arguments.insert(arguments.end(), {"--file", path});
    return RunKvcapture(arguments);
}

TEST(Kvcapture, AConfigurationFileThatCannotBeReadIsKeptAndSaidSo) {
    TempDir dir;
    const std::string file = dir.Path() + "/kvconfig.kvx";
    ASSERT_EQ(RunWithFile({"camera", "add", "Front Cam", "--input", "composite"}, file).exitCode, 0);
    ASSERT_EQ(RunWithFile({"setting", "set", "kvCedarSource", "2"}, file).exitCode, 0);
    // Appending "x<" after the saved content leaves a file that can no longer be read.
    std::ofstream(file, std::ios::app) << "x<";
    const std::string broken = ReadText(file);

    // A command that only reads treats the unreadable file as empty and warns. It leaves the file
    // byte for byte as it was (checked below).
    Outcome list = RunWithFile({"camera", "list"}, file);
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out, "");
    EXPECT_NE(list.err.find("kvcapture: the configuration file " + file + " cannot be read and counts as empty"),
              std::string::npos)
        << list.err;
    EXPECT_EQ(ReadText(file), broken);

    // A command that writes succeeds. It first moves the unreadable content aside under a name
    // containing ".unreadable-", which it reports on standard error.
    Outcome set = RunWithFile({"setting", "set", "kvCedarStandard", "0"}, file);
    EXPECT_EQ(set.exitCode, 0) << set.err;
    std::smatch kept;
    const std::regex keptAs(
        "kvcapture: the configuration file that could not be read is kept as (\\S+\\.unreadable-\\S+)\n");
    ASSERT_TRUE(std::regex_search(set.err, kept, keptAs)) << set.err;
    // The kept copy holds exactly the broken bytes.
    EXPECT_EQ(ReadText(kept[1]), broken);
    // Reading the setting back shows a new, readable file was saved in place of the broken one.
    EXPECT_EQ(RunWithFile({"setting", "get", "kvCedarStandard"}, file).out, "0\n");
}

TEST(Kvcapture, AConfigurationFileThatCannotBeSavedFailsWithTheReason) {
    TempDir dir;
    // The file's directory does not exist, so saving fails with the system's reason, here the text
    // of ENOENT.
    const std::string file = dir.Path() + "/missing-dir/x.kvx";
    Outcome add = RunWithFile({"camera", "add", "X", "--input", "composite"}, file);
    EXPECT_EQ(add.exitCode, 1);
    EXPECT_EQ(add.err, "kvcapture: cannot save the configuration file " + file + ": No such file or directory\n");

    // No configuration file can be created under /proc/x. The variable is unset right after the
    // run so nothing else sees it.
    setenv("XDG_CONFIG_HOME", "/proc/x", 1);
    Outcome set = RunKvcapture({"setting", "set", "a", "b"});
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(set.exitCode, 1);
    // Only the start of the message is fixed, because the reason that follows depends on the
    // system.
    EXPECT_TRUE(set.err.starts_with("kvcapture: cannot save the configuration file kvconfig.kvx: ")) << set.err;
}

// Starts kvcapture and leaves it running; what it prints goes nowhere.
pid_t StartKvcapture(const std::vector<std::string> &arguments) {
    return korvo::test::StartQuietly(KVCAPTURE_PATH, arguments);
}

// Eight processes add different cameras to one file at the same time. Every camera must survive,
// so no writer may save over another's add.
TEST(Kvcapture, CameraAddsAtOnceAreAllKept) {
    TempDir dir;
    const std::string file = dir.Path() + "/kvconfig.kvx";
    constexpr int kAdds = 8;
    std::vector<pid_t> adds;
    for (int add = 0; add < kAdds; ++add)
        adds.push_back(
            StartKvcapture({"camera", "add", "Cam " + std::to_string(add), "--input", "composite", "--file", file}));
    for (pid_t add : adds) {
        int status = 0;
        ASSERT_EQ(waitpid(add, &status, 0), add);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Outcome list = RunWithFile({"camera", "list"}, file);
    for (int add = 0; add < kAdds; ++add)
        EXPECT_NE(list.out.find("Cam " + std::to_string(add) + ": composite ntsc ccir 720x480\n"), std::string::npos)
            << list.out;
    // Exactly eight lines means there are no duplicates and no stray entries.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), kAdds) << list.out;
}

TEST(Kvcapture, NamesAndPictureSizesFromTheConfigurationFile) {
    RunningEmulator emulator(kFastBoards);
    TempDir dir;
    const std::string file = dir.Path() + "/kvconfig.kvx", image = dir.Path() + "/frame.bmp";
    ASSERT_EQ(RunWithFile({"setting", "set", "foo", "1"}, file).exitCode, 0);
    // Names differing only in letter case are one setting in the file, so the second `set`
    // replaces the first.
    ASSERT_EQ(RunWithFile({"setting", "set", "FOO", "2"}, file).exitCode, 0);
    EXPECT_EQ(RunWithFile({"setting", "get", "FOO"}, file).out, "2\n");

    // "my_cam" is stored as given. It is listed as "my cam" because '_' reads back as a space, yet
    // `--camera my_cam` still finds it.
    ASSERT_EQ(RunWithFile({"camera", "add", "my_cam", "--input", "svideo"}, file).exitCode, 0);
    Outcome grab = RunWithFile({"grab", "--model", "alder", "--camera", "my_cam", "--output", image}, file);
    EXPECT_EQ(grab.exitCode, 0) << grab.err;
    EXPECT_EQ(grab.out, image + "\n");

    Outcome first = RunWithFile({"camera", "add", "A_B", "--input", "composite"}, file);
    EXPECT_EQ(first.out, "");
    // "A B" and "A_B" are stored alike, so the add replaces the existing entry and says so.
    Outcome again = RunWithFile({"camera", "add", "A B", "--input", "composite", "--standard", "pal"}, file);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, "camera configuration 'A B' replaced\n");
    // "a_b" also matches, as case is ignored. The entry keeps the name "A B" but takes this add's
    // settings.
    Outcome spelt = RunWithFile({"camera", "add", "a_b", "--input", "svideo"}, file);
    EXPECT_EQ(spelt.exitCode, 0);
    EXPECT_EQ(spelt.out,
              "camera configuration 'A B' replaced: 'a_b' names it too (the file stores a space as '_' and ignores "
              "letter case)\n");
    // svideo replaced composite. pal is gone because the last add gave no --standard, leaving
    // ntsc.
    EXPECT_EQ(RunWithFile({"camera", "list"}, file).out,
              "my cam: svideo ntsc ccir 720x480\nA B: svideo ntsc ccir 720x480\n");

    // The file is rewritten by hand with a 600-character element name ahead of a camera named Huge
    // of 100000x100000.
    std::ofstream(file, std::ios::trunc) << "<Korvo><CameraConfig><" << std::string(600, 'x')
                                         << "/><Huge><width>100000</width><height>100000</height></Huge>"
                                            "</CameraConfig></Korvo>";
    Outcome list = RunWithFile({"camera", "list"}, file);
    // The overlong name must not stop reading of the entries after it.
    EXPECT_NE(list.out.find("Huge: "), std::string::npos) << "a long name hides nothing after it: " << list.out;
    // Grabbing with Huge is a failure at run time (exit code 1): the picture is larger than a
    // destination can hold.
    Outcome huge = RunWithFile({"grab", "--model", "alder", "--camera", "Huge", "--output", image}, file);
    EXPECT_EQ(huge.exitCode, 1);
    EXPECT_NE(huge.err.find("kvcapture: the input's picture of 100000x100000 is larger than a destination holds"),
              std::string::npos)
        << huge.err;
}

// ---- end of the configuration file's cases ----

// ---- Several processes on one board ------------------------------------------------------

// Capture is the board's, not a process's: a grab that ends beside a stream on the same
// board must leave the board capturing, or the stream's frames stop with it.
TEST(Kvcapture, AGrabBesideAStreamOnTheSameBoardLeavesTheStreamItsFrames) {
    RunningEmulator emulator(kFastBoards);
    TempDir out;
    // At 300 fps, 1500 frames take about five seconds. The stream runs on another thread while the
    // grab runs here.
    auto stream = std::async(std::launch::async, [] {
        return RunKvcapture({"stream", "--model", "alder", "--frames", "1500"});
    });
    // The handshake: the board writes frames once the stream has started capture.
    ASSERT_TRUE(korvo::test::WaitUntil([&] { return korvo::test::ReadStats(emulator, 0)["frames"] > 0; }));
    // The grab starts and stops capture on Alder board 0 while the stream is still using it.
    Outcome grab =
        RunKvcapture({"grab", "--model", "alder", "--frames", "2", "--output", out.Path() + "/frame-%d.bmp"});
    EXPECT_EQ(grab.exitCode, 0) << grab.err;
    // A zero-length wait that times out shows the stream was still running when the grab ended.
    ASSERT_EQ(stream.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the stream ended before the grab did: the two did not run side by side";
    Outcome streamed = stream.get();
    EXPECT_EQ(streamed.exitCode, 0) << streamed.err;
    // The stream still gets all 1500 frames, so the grab's ending did not stop capture on the
    // board.
    EXPECT_TRUE(streamed.out.starts_with("frames=1500 ")) << streamed.out;
}

}  // namespace
