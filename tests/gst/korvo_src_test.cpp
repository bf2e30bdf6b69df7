// korvosrc against the emulator: the element as gst-launch-1.0 runs it, the frames it hands
// out in every format (the emulator's picture, byte for byte, in the board's layout), frames
// that are the destinations' own memory, drops when downstream holds every destination,
// clear errors for bad settings, and the end of the stream when the board goes away.
#include "emulator_process.h"
#include "pattern.h"
#include "pipeline.h"
#include "run_program.h"

#include <korvo/korvo.h>

#include <gst/video/video.h>
#include <signal.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::ErrorText;
using korvo::test::Pipeline;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;

// Fast frames keep the tests short; the element does not depend on the rate.
class KorvoSrcTest : public ::testing::Test {
protected:
    // Members are built before SetUp runs, so the emulator is already up and the temporary
    // directory exists here; HOME is overwritten (the 1) so camera lookups see only this test's
    // directory and never the user's files.
    void SetUp() override { setenv("HOME", home.Path().c_str(), 1); }
    // At 200 frames a second, a run of 100 buffers takes about half a second of board time, which
    // keeps each test short.
    RunningEmulator emulator{{"--boards", "alder:2", "--fps", "200"}};
    TempDir home;  // the configuration file korvosrc's camera lookups open
};

TEST_F(KorvoSrcTest, GstLaunchStreamsTheBuffersAskedForAndEndsWithEos) {
    // gst-launch-1.0 runs as a child process; num-buffers=100 makes korvosrc end the stream by
    // itself, so a zero exit code together with the EOS line shows the stream finished rather than
    // being cut off.
    auto run = korvo::test::RunProgram(
        {"gst-launch-1.0", "korvosrc", "model=alder", "num-buffers=100", "!", "videoconvert", "!", "fakesink"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Got EOS from element"), std::string::npos) << run.output;
}

// The caps of a negotiated format and the frame as the emulator paints it in that format.
struct FormatCase {
    // The GStreamer format name: it is written into the caps and must come back unchanged from the
    // negotiated caps.
    const char *name;
    // The board's format code, from which StandardLayout and Generator build the expected plane
    // layout and bytes.
    uint32_t code;
};

TEST_F(KorvoSrcTest, EachFormatNegotiatesAndCarriesTheBoardsPictureInItsLayout) {
    // The 13 formats each get a pipeline of their own, with caps that pin format and size, and one
    // pulled sample is checked three ways: its caps, its video meta's plane offsets and strides,
    // and every byte of the frame.
    const FormatCase cases[] = {
        {"BGRx", KV_FORMAT_RGB32},         {"BGR", KV_FORMAT_RGB24},          {"RGB", KV_FORMAT_RGB24_ALT},
        {"UYVY", KV_FORMAT_UYVY},          {"YUY2", KV_FORMAT_YUY2},          {"I420", KV_FORMAT_YUV420_PLANAR},
        {"Y42B", KV_FORMAT_YUV422_PLANAR}, {"Y444", KV_FORMAT_YUV444_PLANAR}, {"RGBP", KV_FORMAT_RGB_PLANAR},
        {"RGB16", KV_FORMAT_RGB565},       {"RGB15", KV_FORMAT_RGB555},       {"GRAY8", KV_FORMAT_MONO8},
        {"GRAY16_LE", KV_FORMAT_MONO16},
    };
    constexpr uint32_t kWidth = 320, kHeight = 240;
    for (const FormatCase &c : cases) {
        // The same assertions run for every format, so the trace names the format in each failure.
        SCOPED_TRACE(c.name);
        Pipeline pipeline("korvosrc ! video/x-raw,format=" + std::string(c.name) + ",width=" + std::to_string(kWidth) +
                          ",height=" + std::to_string(kHeight) + " ! appsink name=sink sync=false");
        ASSERT_NE(pipeline.Play(), GST_STATE_CHANGE_FAILURE);
        GstSample *sample = pipeline.Pull();
        // A null sample means end of stream or the 10 s limit of Pull. The zero-second wait takes
        // an error only if korvosrc has already posted one, and ErrorText gives "" otherwise.
        ASSERT_NE(sample, nullptr) << ErrorText(pipeline.WaitFor(GST_MESSAGE_ERROR, 0));
        GstVideoInfo info;
        ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
        // The negotiated format is turned back into its name, so it is compared with the very
        // string written in the caps.
        EXPECT_STREQ(gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info)), c.name);
        EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&info), int(kWidth));
        EXPECT_EQ(GST_VIDEO_INFO_HEIGHT(&info), int(kHeight));

        GstBuffer *buffer = gst_sample_get_buffer(sample);
        const korvo::pattern::Layout layout = korvo::pattern::StandardLayout(c.code, kWidth, kHeight);
        const GstVideoMeta *meta = gst_buffer_get_video_meta(buffer);
        // This is asserted rather than expected, because the plane loop below reads the meta.
        ASSERT_NE(meta, nullptr);
        // Stopping here on a mismatch keeps the loop from indexing planes that the meta or the
        // layout does not have.
        ASSERT_EQ(meta->n_planes, layout.planeCount);
        for (uint32_t plane = 0; plane < layout.planeCount; ++plane) {
            EXPECT_EQ(meta->offset[plane], layout.planes[plane].offset) << "plane " << plane;
            // The meta's stride is a signed int, so it is cast to size_t to compare with the
            // layout's pitch.
            EXPECT_EQ(size_t(meta->stride[plane]), layout.planes[plane].pitch) << "plane " << plane;
        }
        GstMapInfo map;
        ASSERT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_READ));
        // The mapped size must equal the whole layout size, so the memcmp below covers every byte,
        // padding included.
        ASSERT_EQ(map.size, layout.Size());
        std::vector<uint8_t> expected(layout.Size());
        // The buffer offset carries the frame's number, and the expected picture is rendered for
        // that number, so whichever frame was pulled is matched exactly.
        korvo::pattern::Generator(layout, {}, {0, 0}).Render(GST_BUFFER_OFFSET(buffer), expected);
        EXPECT_TRUE(std::memcmp(map.data, expected.data(), expected.size()) == 0)
            << "frame " << GST_BUFFER_OFFSET(buffer) << " is not the emulator's picture";
        gst_buffer_unmap(buffer, &map);
        // Releasing the sample gives its buffer back. A held sample keeps a destination
        // downstream, as the drop test relies on.
        gst_sample_unref(sample);
    }
}

TEST_F(KorvoSrcTest, CapsLeftOpenTakeTheSourceConfigurationsSizeAndRate) {
    // With no caps filter, korvosrc chooses format, size and rate itself from the source
    // configuration of the composite input.
    Pipeline pipeline("korvosrc input=composite ! appsink name=sink sync=false");
    ASSERT_NE(pipeline.Play(), GST_STATE_CHANGE_FAILURE);
    GstSample *sample = pipeline.Pull();
    ASSERT_NE(sample, nullptr);
    GstVideoInfo info;
    ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
    EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_FORMAT_BGRx);  // colour first
    EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&info), 720);                     // composite NTSC, CCIR sampling
    EXPECT_EQ(GST_VIDEO_INFO_HEIGHT(&info), 480);
    // 30000/1001 is the NTSC rate of about 29.97 frames a second, written as an exact fraction.
    EXPECT_EQ(GST_VIDEO_INFO_FPS_N(&info), 30000);
    EXPECT_EQ(GST_VIDEO_INFO_FPS_D(&info), 1001);
    gst_sample_unref(sample);
}

// Every frame is one of the ring's destinations, handed out as it is: the addresses repeat
// with the ring, also in device memory.
TEST_F(KorvoSrcTest, BuffersAreTheDestinationsOwnMemoryInTurn) {
    // Both memory kinds run the same check: 12 pulls (4 × 3) over a ring of 3 must map to exactly
    // three addresses. More would mean copies; fewer would mean some destination was never handed
    // out.
    for (const char *memory : {"false", "true"}) {
        SCOPED_TRACE(std::string("device-memory=") + memory);
        constexpr int kBuffers = 3;
        Pipeline pipeline(std::string("korvosrc buffers=3 device-memory=") + memory +
                          " ! video/x-raw,format=GRAY8,width=64,height=48 ! appsink name=sink sync=false");
        ASSERT_NE(pipeline.Play(), GST_STATE_CHANGE_FAILURE);
        std::set<const void *> addresses;
        for (int i = 0; i < 4 * kBuffers; ++i) {
            GstSample *sample = pipeline.Pull();
            ASSERT_NE(sample, nullptr);
            GstMapInfo map;
            ASSERT_TRUE(gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ));
            // Only the address is recorded, and the buffer is unmapped right after, so no pixel is
            // read.
            addresses.insert(map.data);
            gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
            gst_sample_unref(sample);
        }
        EXPECT_EQ(addresses.size(), size_t(kBuffers));
    }
}

// The board's frame times, on the running time and never ahead of it; with do-timestamp,
// GStreamer's stamp of the moment the frame left the element (decoding time too).
TEST_F(KorvoSrcTest, FramesAreStampedOnTheRunningTime) {
    for (bool doTimestamp : {false, true}) {
        SCOPED_TRACE(doTimestamp ? "do-timestamp" : "board times");
        Pipeline pipeline(std::string("korvosrc do-timestamp=") + (doTimestamp ? "true" : "false") +
                          " ! video/x-raw,format=GRAY8,width=64,height=48 ! appsink name=sink sync=false");
        ASSERT_NE(pipeline.Play(), GST_STATE_CHANGE_FAILURE);
        // Starting at 0 forces the first PTS to be strictly positive; after that, each PTS must be
        // strictly greater than the one before.
        GstClockTime previous = 0;
        for (int i = 0; i < 10; ++i) {
            GstSample *sample = pipeline.Pull();
            ASSERT_NE(sample, nullptr);
            // The running time is read after Pull returns, so a frame stamped earlier on the
            // streaming thread must lie at or below it; a larger PTS would be a stamp in the
            // future.
            const GstClockTime now = pipeline.RunningTime();
            GstBuffer *buffer = gst_sample_get_buffer(sample);
            const GstClockTime pts = GST_BUFFER_PTS(buffer);
            ASSERT_TRUE(GST_CLOCK_TIME_IS_VALID(pts));
            EXPECT_GT(pts, previous);
            EXPECT_LE(pts, now);
            // With do-timestamp the DTS equals the PTS; with board times no DTS is set.
            EXPECT_EQ(GST_BUFFER_DTS(buffer), doTimestamp ? pts : GST_CLOCK_TIME_NONE);
            previous = pts;
            gst_sample_unref(sample);
        }
    }
}

TEST_F(KorvoSrcTest, ASinkThatHoldsEveryBufferMakesTheBoardDropAndTheStreamStillEnds) {
    Pipeline pipeline(
        "korvosrc name=source buffers=2 num-buffers=12 ! video/x-raw,format=GRAY8,width=64,height=48 "
        "! appsink name=sink sync=false");
    ASSERT_NE(pipeline.Play(), GST_STATE_CHANGE_FAILURE);
    // The two pulls take both destinations of buffers=2, and holding the samples keeps them out of
    // korvosrc's reach.
    GstSample *held[] = {pipeline.Pull(), pipeline.Pull()};
    ASSERT_NE(held[0], nullptr);
    ASSERT_NE(held[1], nullptr);
    // Both destinations are downstream: the board has nowhere to write.
    const uint64_t dropsBefore = korvo::test::ReadStats(emulator, 0)["drops"];
    ASSERT_TRUE(
        korvo::test::WaitUntil([&] { return korvo::test::ReadStats(emulator, 0)["drops"] >= dropsBefore + 3; }));
    // Letting go of the samples returns the destinations, so the stream can go on to
    // num-buffers=12.
    for (GstSample *sample : held) gst_sample_unref(sample);

    // Drops must also reach the application as a QoS message whose source is korvosrc itself.
    GstMessage *qos = pipeline.WaitFor(GST_MESSAGE_QOS);
    ASSERT_NE(qos, nullptr) << "no QoS message for the drops";
    EXPECT_EQ(GST_MESSAGE_SRC(qos), GST_OBJECT(pipeline.Element("source")));
    GstFormat format = GST_FORMAT_UNDEFINED;
    guint64 processed = 0, dropped = 0;
    gst_message_parse_qos_stats(qos, &format, &processed, &dropped);
    EXPECT_EQ(format, GST_FORMAT_BUFFERS);
    // The QoS counter must cover at least the three drops waited for above.
    EXPECT_GE(dropped, 3u);
    gst_message_unref(qos);

    while (GstSample *sample = pipeline.Pull()) gst_sample_unref(sample);
    // The combined mask makes an error end the wait at once, and its text is shown, instead of the
    // test waiting out the 10 s for an EOS.
    GstMessage *end = pipeline.WaitFor(GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(GST_MESSAGE_TYPE(end), GST_MESSAGE_EOS) << ErrorText(end);
    gst_message_unref(end);
    guint64 drops = 0;
    // The drops property is a guint64 read through g_object_get, and it must agree with what the
    // board counted.
    g_object_get(pipeline.Element("source"), "drops", &drops, nullptr);
    EXPECT_GE(drops, 3u);
}

TEST_F(KorvoSrcTest, SettingsThatNameNothingFailTheStartSayingWhat) {
    struct Case {
        const char *settings;
        const char *says;
    };
    // Each setting must make the change to PLAYING fail at once, with an error on the bus that
    // contains the expected text.
    const Case cases[] = {
        {"model=oak", "no such model 'oak'"},
        {"input=hdmi", "no input named 'hdmi'"},
        {"config={01234567-89ab-cdef-0123-456789abcdef}", "no source configuration '{01234567"},
        {"config=composite", "no source configuration 'composite'"},
        {"camera=nosuch", "no camera configuration 'nosuch'"},
        {"input=svideo camera=nosuch", "give one of input, config and camera"},
        {"index=7", "cannot open alder board 7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        Pipeline pipeline(std::string("korvosrc ") + c.settings + " ! fakesink");
        EXPECT_EQ(pipeline.Play(), GST_STATE_CHANGE_FAILURE);
        GstMessage *error = pipeline.WaitFor(GST_MESSAGE_ERROR);
        ASSERT_NE(error, nullptr);
        // ErrorText appends the debug details, so the expected text may be found in either the
        // message or the details.
        EXPECT_NE(ErrorText(error).find(c.says), std::string::npos) << ErrorText(error);
        gst_message_unref(error);
    }
}

// A board that stops delivering while the pipeline plays ends the stream with an error that
// says why. (The library finds the boards once per process: one case per test.)
void ExpectTheStreamToEndWithAnError(RunningEmulator &emulator, void (*breakBoard)(RunningEmulator &),
                                     const char *says) {
    Pipeline pipeline("korvosrc ! video/x-raw,format=GRAY8,width=64,height=48 ! appsink name=sink sync=false");
    ASSERT_NE(pipeline.Play(), GST_STATE_CHANGE_FAILURE);
    // Three frames first prove the stream was running, so the error that follows comes from the
    // break and not from a failed start.
    for (int i = 0; i < 3; ++i) {
        GstSample *sample = pipeline.Pull();
        ASSERT_NE(sample, nullptr);
        gst_sample_unref(sample);
    }
    breakBoard(emulator);
    // WaitFor's default 10 s bounds the wait; null means the stream neither failed nor ended in
    // that time.
    GstMessage *error = pipeline.WaitFor(GST_MESSAGE_ERROR);
    ASSERT_NE(error, nullptr) << "the stream went on without frames";
    EXPECT_NE(ErrorText(error).find(says), std::string::npos) << ErrorText(error);
    gst_message_unref(error);
}

TEST_F(KorvoSrcTest, AnInputThatLosesItsSignalEndsTheStreamWithAnError) {
    ExpectTheStreamToEndWithAnError(
        emulator,
        [](RunningEmulator &emulator) {
            // The lambda returns void, so ASSERT_EQ may be used here; a failure returns only from
            // the lambda, and the helper then waits for an error.
            ASSERT_EQ(emulator.Ctl({"signal", "0", "0", "off"}).exitCode, 0);
        },
        "the board's input has no signal");
}

TEST_F(KorvoSrcTest, AnEmulatorKilledUnderThePipelineEndsTheStreamWithAnError) {
    ExpectTheStreamToEndWithAnError(
        emulator, [](RunningEmulator &emulator) { emulator.Stop(SIGKILL); }, "the board does not answer any more");
}

TEST_F(KorvoSrcTest, TheRecordingExampleWritesEachFrameAsAJpegInAnAvi) {
    const std::string output = home.Path() + "/recording.avi";
    // The example program is given the output path and a frame count of 10.
    auto run = korvo::test::RunProgram({RECORD_MJPEG_EXAMPLE, output, "10"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream file(output, std::ios::binary);
    const std::string avi((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The header checks below read up to byte 12: "RIFF" at 0, the chunk size at 4 and "AVI " at
    // 8.
    ASSERT_GT(avi.size(), 12u);
    EXPECT_EQ(avi.substr(0, 4), "RIFF");
    EXPECT_EQ(avi.substr(8, 4), "AVI ");
    size_t pictures = 0;
    // Each JPEG picture begins with the start-of-image marker FF D8 FF; searching again from at +
    // 1 finds every occurrence, and ten frames must give ten pictures.
    for (size_t at = avi.find("\xFF\xD8\xFF"); at != std::string::npos; at = avi.find("\xFF\xD8\xFF", at + 1))
        ++pictures;
    EXPECT_EQ(pictures, 10u) << "JPEG pictures in the file";
}

// This test has no fixture and no emulator: the properties come from the element class alone, and
// the output from gst-inspect-1.0 run as a child process.
TEST(KorvoSrcInspect, GstInspectDocumentsEveryProperty) {
    gst_init(nullptr, nullptr);
    GstElement *element = gst_element_factory_make("korvosrc", nullptr);
    ASSERT_NE(element, nullptr) << "korvosrc is not on GST_PLUGIN_PATH";
    auto run = korvo::test::RunProgram({"gst-inspect-1.0", "korvosrc"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char *name : {"model", "index", "input", "config", "camera", "buffers", "device-memory", "drops"}) {
        SCOPED_TRACE(name);
        GParamSpec *spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), name);
        ASSERT_NE(spec, nullptr);
        const std::string blurb = g_param_spec_get_blurb(spec);
        // A blurb longer than 20 characters is taken as one that explains the property rather than
        // repeating its name.
        EXPECT_GT(blurb.size(), 20u) << "a blurb that says what it is for";
        EXPECT_NE(run.output.find(std::string(name) + " "), std::string::npos);
        // Only the blurb's first 40 characters are searched for; substr takes the whole blurb when
        // it is shorter.
        EXPECT_NE(run.output.find(blurb.substr(0, 40)), std::string::npos) << run.output;
    }
    gst_object_unref(element);
}

}  // namespace
