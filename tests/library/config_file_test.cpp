// The configuration file through the camera configuration exports: camera configurations and
// settings stored in a real file and read back, names the file cannot hold or tell apart, files
// the reader must survive and must not destroy, writes that fail, several writers at once, and
// the A/W conversions.
#include "config/xml_reader.h"
#include "config/xml_writer.h"
#include "core/com.h"
#include "debug_capture.h"

#include <korvo/korvo.h>
#include <korvo_base/guid_text.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using korvo::base::GuidLiteral;

// Each test gets a fresh directory from mkdtemp with the configuration path inside it. TearDown
// removes the whole tree, so files set aside, links and temporaries a test leaves go with it.
class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array, not a
        // string literal.
        char pattern[] = "/tmp/korvo-config-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/kvconfig.kvx";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string ReadFile() const { return ReadFile(path_); }
    // A missing or unreadable file gives an empty string, since the stream iterators then meet end
    // at once.
    static std::string ReadFile(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Binary and truncating, so the file holds exactly the given bytes, CR and LF included.
    void WriteFile(const std::string &text) const { std::ofstream(path_, std::ios::binary) << text; }
    std::vector<std::string> DirectoryEntries() const {
        std::vector<std::string> names;
        // Order follows the directory iterator, which is unspecified. Callers compare it only when
        // it holds one entry or after sorting.
        for (const auto &entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        return names;
    }

    std::string dir_;
    std::string path_;
};

// A camera configuration as enumerated; operator<< lets gtest print a list that differs.
struct Listed {
    std::string name;
    GUID id;
    bool operator==(const Listed &other) const { return name == other.name && other.id == id; }
};

std::ostream &operator<<(std::ostream &out, const Listed &l) {
    return out << l.name << " " << korvo::base::GuidText(l.id);
}

// Walks the first/next enumeration into a vector. A zero handle from the first call means nothing
// is listed, as for an empty list or a first name that does not fit the 256-byte buffer. The walk
// ends at the first non-zero answer from the next call, and the enumeration handle is then closed.
std::vector<Listed> ListCameras(KvHandle config) {
    std::vector<Listed> listed;
    char name[256];
    GUID id{};
    KvHandle enumeration = kvGetFirstCameraConfigA(config, name, sizeof name, &id);
    if (!enumeration) return listed;
    do listed.push_back({name, id});
    while (kvGetNextCameraConfigA(enumeration, name, sizeof name, &id) == 0);
    EXPECT_EQ(kvCloseConfigEnum(enumeration), 0);
    return listed;
}

// Registers a source configuration. The width tells the test's sources apart when they are read
// back, and the all-ones Flags shows up in the file as 0xffffffff.
GUID CreateSource(int32_t width) {
    KvSourceConfig config{};
    config.configType = 1;
    config.width = width;
    config.height = 480;
    config.xOffset = 3;
    config.yOffset = 22;
    config.videoStandard = 1;
    config.videoType = 2;
    config.syncOnGreen = 1;
    config.cameraControlDirection = 15;
    config.Flags = 0xFFFFFFFF;
    GUID id{};
    EXPECT_EQ(kvCreateSourceConfiguration(&config, &id), 0);
    return id;
}

std::u16string ValueOf(KvHandle config, const char16_t *name) {
    // Preset so that a name that is not set, read with a null default, shows as "untouched": the
    // call then succeeds without writing.
    char16_t value[256] = u"untouched";
    EXPECT_EQ(kvGetConfigValueW(config, name, value, 256, nullptr), 0);
    return value;
}

const GUID kPipe = GuidLiteral("{938B83FD-B24B-4D7D-BD7A-5E7C31B1CBEF}");

TEST_F(ConfigFileTest, CameraConfigurationsAndSettingsSurviveCloseAndReopen) {
    // Opening a file that does not exist yet succeeds with an empty configuration.
    KvHandle config = kvOpenConfigA(path_.c_str());
    ASSERT_NE(config, 0u);
    EXPECT_TRUE(ListCameras(config).empty());
    EXPECT_EQ(kvCloseConfig(config), 0);
    EXPECT_FALSE(fs::exists(path_)) << "nothing changed, nothing written";

    config = kvOpenConfigA(path_.c_str());
    ASSERT_NE(config, 0u);
    // Four sources of different widths. front is later rebound away, replaced takes its name, gone
    // is deleted and rear gets the pipes.
    GUID front = CreateSource(640), rear = CreateSource(720), replaced = CreateSource(768), gone = CreateSource(1);
    // The first word is the parameter block's size in bytes: ten words make 40, two make 8.
    uint32_t block[10] = {40, 0xDEADBEEF, 2, 3, 4, 5, 6, 7, 8, 9};
    uint32_t first[2] = {8, 0x12345678};
    // The reader stops at the first empty slot, so slot 0 is taken too.
    ASSERT_EQ(kvSetSourceConfigurationPipe(&rear, 0, &kPipe, first), 0);
    ASSERT_EQ(kvSetSourceConfigurationPipe(&rear, 1, &kPipe, block), 0);

    ASSERT_EQ(kvAddCameraConfigW(config, u"Front Cam", &front), 0);
    ASSERT_EQ(kvAddCameraConfigW(config, u"Rück Kamera 2", &rear), 0);
    ASSERT_EQ(kvAddCameraConfigA(config, "Old", &gone), 0);
    ASSERT_EQ(kvAddCameraConfigA(config, "Front Cam", &replaced), 0) << "rebinds in place";
    ASSERT_EQ(kvDeleteCameraConfigW(config, u"old"), 0) << "the element is found ignoring case";
    EXPECT_EQ(kvDeleteCameraConfigW(config, u"Old"), -1);
    ASSERT_EQ(kvSetConfigValueW(config, u"kvDefaultAnalogConfig", u"Front Cam"), 0);
    // A setting name with non-ASCII letters and a value with XML's special characters and CRLF,
    // both read back unchanged after the reopen.
    ASSERT_EQ(kvSetConfigValueA(config, "kvAdj_0_1_2-Größe", "a & b <c> \"d\"\r\nÄ"), 0);

    GUID found{};
    EXPECT_EQ(kvFindCameraConfigA(config, "Front Cam", &found), 0);
    EXPECT_EQ(found, replaced);
    EXPECT_EQ(kvFindCameraConfigA(config, "Old", &found), 0) << "listed until reopened";
    EXPECT_EQ(found, gone);
    // Space and underscore compare equal and so do letters of either case, so "front_CAM" reaches
    // "Front Cam".
    EXPECT_EQ(kvFindCameraConfigA(config, "front_CAM", &found), 0) << "names compare as the file tells them apart";
    EXPECT_EQ(found, replaced);
    EXPECT_EQ(ListCameras(config),
              (std::vector<Listed>{{"Front Cam", replaced}, {"Rück Kamera 2", rear}, {"Old", gone}}));
    EXPECT_EQ(kvCloseConfig(config), 0);

    KvSourceConfig scratch;
    // Closing deleted the source configurations of every listed name, the deleted Old included.
    for (const GUID *id : {&rear, &replaced, &gone})
        EXPECT_EQ(kvGetSourceConfiguration(id, &scratch), -1) << "closing deletes the listed source configurations";
    // front was bound only before the rebind, so closing did not delete it and deleting it here
    // succeeds.
    EXPECT_EQ(kvDeleteSourceConfiguration(&front), 0) << "a rebound name's earlier one stays the caller's";

    std::string text = ReadFile();
    // rfind at position 0 is a prefix check: the file opens with the declaration and the root,
    // with lines ending in CRLF.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Korvo>\r\n", 0), 0u) << text;
    // The space in the name is written as '_', and each nesting level indents one tab.
    EXPECT_NE(text.find("\t\t<Front_Cam>\r\n\t\t\t<configType>1</configType>\r\n"), std::string::npos) << text;
    // Parameter words are written as eight hex digits each, so 40 becomes 00000028.
    EXPECT_NE(text.find("<pipeParams1>00000028deadbeef00000002"), std::string::npos) << text;
    EXPECT_NE(text.find("<pipeGUID1>{938B83FD-B24B-4D7D-BD7A-5E7C31B1CBEF}</pipeGUID1>"), std::string::npos);
    EXPECT_NE(text.find("<Flags>0xffffffff</Flags>"), std::string::npos);
    // Nothing of the deleted Old is written.
    EXPECT_EQ(text.find("Old"), std::string::npos);

    // The UTF-16 path is widened byte by byte, which holds because the mkdtemp path is ASCII.
    config = kvOpenConfigW(std::u16string(path_.begin(), path_.end()).c_str());
    ASSERT_NE(config, 0u);
    auto listed = ListCameras(config);
    // The order of addition survives the round trip.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "Front Cam");
    EXPECT_EQ(listed[1].name, "Rück Kamera 2");
    KvSourceConfig read{};
    ASSERT_EQ(kvGetSourceConfiguration(&listed[0].id, &read), 0);
    // The rebound name's source, read back with width 768 from replaced.
    EXPECT_EQ(read.width, 768);
    EXPECT_EQ(read.xOffset, 3);
    EXPECT_EQ(read.videoStandard, 1);
    EXPECT_EQ(read.Flags, 0xFFFFFFFFu);
    // The capacity in bytes goes in the first word: 56 words make 224.
    uint32_t params[56] = {sizeof params};
    GUID pipe{};
    ASSERT_EQ(kvGetSourceConfigurationPipe(&listed[1].id, 1, &pipe, params), 0);
    EXPECT_EQ(pipe, kPipe);
    // The first word comes back as the stored size, 40, so all ten words match block.
    EXPECT_EQ(std::vector<uint32_t>(params, params + 10), std::vector<uint32_t>(block, block + 10));
    // Reset because the previous read overwrote the capacity with 40.
    params[0] = sizeof params;
    ASSERT_EQ(kvGetSourceConfigurationPipe(&listed[1].id, 0, &pipe, params), 0);
    // Slot 0 reads back too, with its one data word after the size.
    EXPECT_EQ(params[1], 0x12345678u);

    EXPECT_EQ(ValueOf(config, u"kvDefaultAnalogConfig"), u"Front Cam");
    EXPECT_EQ(ValueOf(config, u"kvAdj_0_1_2-Größe"), u"a & b <c> \"d\"\r\nÄ");
    EXPECT_EQ(ValueOf(config, u"kvMissing"), u"untouched");
    char value[64];
    ASSERT_EQ(kvGetConfigValueA(config, "kvAdj_0_1_2-Größe", value, sizeof value, ""), 0);
    EXPECT_STREQ(value, "a & b <c> \"d\"\r\nÄ");
    // A name that is not set returns the given default.
    ASSERT_EQ(kvGetConfigValueA(config, "kvCedarStandard", value, sizeof value, "1"), 0);
    EXPECT_STREQ(value, "1");
    // "Front Cam" needs ten bytes with its terminator, and four do not hold it.
    EXPECT_EQ(kvGetConfigValueA(config, "kvDefaultAnalogConfig", value, 4, ""), -1) << "does not fit";
    // Copied now because closing deletes the sources behind the listed ids.
    GUID ids[2] = {listed[0].id, listed[1].id};
    EXPECT_EQ(kvDeleteCameraConfigA(config, "Front Cam"), 0);
    EXPECT_EQ(kvDeleteCameraConfigW(config, u"Rück Kamera 2"), 0);
    EXPECT_EQ(kvCloseConfig(config), 0);
    for (const GUID &id : ids) EXPECT_EQ(kvGetSourceConfiguration(&id, &scratch), -1);
    // With every camera deleted, the file still holds an empty CameraConfig element on one line.
    EXPECT_NE(ReadFile().find("\t<CameraConfig></CameraConfig>\r\n"), std::string::npos) << ReadFile();
}

TEST_F(ConfigFileTest, NamesThatCannotBeElementNamesAreRefused) {
    struct Case {
        const char *name;
        bool camera;   // as a camera configuration (spaces become '_')
        bool setting;  // as a setting name
    } cases[] = {
        {"Front Cam", true, false}, {"Größe", true, true}, {"_x.y-z", true, true},    {"ns:cam", true, true},
        {"1st", false, false},      {"a<b", false, false}, {"a&b", false, false},     {"x/y", false, false},
        {"a\tb", false, false},     {"", false, false},    {"a=\"1\"", false, false}, {"-dash", false, false},
    };
    // One source serves every camera name that is accepted.
    GUID source = CreateSource(640);
    KvHandle config = kvCreateConfigA(path_.c_str());
    ASSERT_NE(config, 0u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Setting names take no space, so "Front Cam" is refused only as a setting. A leading
        // digit or dash, markup characters, a tab, an empty name and an attribute-like name are
        // refused as both.
        EXPECT_EQ(kvAddCameraConfigA(config, c.name, &source), c.camera ? 0 : -1);
        EXPECT_EQ(kvSetConfigValueA(config, c.name, "v"), c.setting ? 0 : -1);
    }
    EXPECT_EQ(kvSetConfigValueA(config, "kvText", "bell \a"), -1) << "no XML text holds a control character";
    // 256 single-byte characters are refused through the A call. Through the W call, 200 'Ä' (400
    // bytes in UTF-8) are taken, while 256 'Ä' come to 512 bytes.
    EXPECT_EQ(kvSetConfigValueA(config, "kvLong", std::string(256, 'x').c_str()), -1);
    EXPECT_EQ(kvSetConfigValueW(config, u"kvLong", std::u16string(200, u'Ä').c_str()), 0);
    EXPECT_EQ(kvSetConfigValueW(config, u"kvLong", std::u16string(256, u'Ä').c_str()), -1) << "over 511 bytes";
    EXPECT_EQ(kvCloseConfig(config), 0);

    config = kvOpenConfigA(path_.c_str());
    ASSERT_NE(config, 0u);
    std::vector<std::string> names;
    for (const Listed &l : ListCameras(config)) names.push_back(l.name);
    // Underscores come back as spaces, so "_x.y-z" lists as " x.y-z".
    EXPECT_EQ(names, (std::vector<std::string>{"Front Cam", "Größe", " x.y-z", "ns:cam"}));
    EXPECT_EQ(ValueOf(config, u"Größe"), u"v");
    EXPECT_EQ(kvCloseConfig(config), 0);
}

TEST_F(ConfigFileTest, ReaderTakesWhatIsWellFormedAndOpensEmptyOtherwise) {
    // Field names match in any case (WIDTH), and numbers take C prefixes: 0x for hex, a leading 0
    // for octal, and a sign. The pipe GUID comes without its parameters.
    const std::string camera =
        "<Korvo><CameraConfig><Front_Cam><WIDTH>640</WIDTH><Flags>0x10</Flags>"
        "<height>010</height><xOffset>-5</xOffset><configType>1</configType>"
        "<pipeGUID0>{938B83FD-B24B-4D7D-BD7A-5E7C31B1CBEF}</pipeGUID0>"
        "</Front_Cam></CameraConfig></Korvo>";
    struct Case {
        const char *name;
        std::string text;
        bool opens;
        size_t cameras;
    } cases[] = {
        {"a camera element", camera, true, 1},
        {"empty file", "", true, 0},
        {"not XML", "kvconfig", true, 0},
        {"unclosed root", "<Korvo><CameraConfig><A><width>1</width></A></CameraConfig>", true, 0},
        {"crossed elements", "<Korvo><CameraConfig><A></CameraConfig></A></Korvo>", true, 0},
        {"end tag of another case", "<Korvo></korvo>", true, 0},
        {"two roots", "<Korvo/><Korvo/>", true, 0},
        {"invalid UTF-8", "<Korvo><KorvoConfig><a>\xff\xfe</a></KorvoConfig></Korvo>", true, 0},
        {"undefined entity", "<Korvo><KorvoConfig><a>&nbsp;</a></KorvoConfig></Korvo>", true, 0},
        {"document type", "<!DOCTYPE Korvo [<!ENTITY x \"y\">]><Korvo><CameraConfig><A/></CameraConfig></Korvo>", true,
         0},
        {"another root", "<Other><CameraConfig><A/></CameraConfig></Other>", false, 0},
        {"root in another case", "<korvo><CameraConfig><A/></CameraConfig></korvo>", false, 0},
    };
    // Every case rewrites the same file and opens it. It then checks the cameras read and that
    // closing leaves the bytes untouched.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.text);
        KvHandle config = kvOpenConfigA(path_.c_str());
        // A malformed document still opens, empty. Only a root other than Korvo, spelt in exactly
        // that case, makes the open fail with a zero handle.
        ASSERT_EQ(config != 0, c.opens);
        if (!config) continue;
        auto listed = ListCameras(config);
        ASSERT_EQ(listed.size(), c.cameras);
        if (c.cameras) {
            EXPECT_EQ(listed[0].name, "Front Cam");
            KvSourceConfig read{};
            ASSERT_EQ(kvGetSourceConfiguration(&listed[0].id, &read), 0);
            EXPECT_EQ(read.width, 640);
            EXPECT_EQ(read.Flags, 0x10u);
            EXPECT_EQ(read.height, 8) << "a leading 0 is octal";
            EXPECT_EQ(read.xOffset, -5);
            uint32_t params[56] = {sizeof params};
            GUID pipe{};
            EXPECT_EQ(kvGetSourceConfigurationPipe(&listed[0].id, 0, &pipe, params), -1)
                << "a pipe GUID without its parameters attaches nothing";
        }
        EXPECT_EQ(kvCloseConfig(config), 0);
        EXPECT_EQ(ReadFile(), c.text) << "an unchanged configuration leaves the file alone";
    }
}

TEST_F(ConfigFileTest, AFailedWriteLeavesTheOldFileWhole) {
    KvHandle config = kvCreateConfigA(path_.c_str());
    GUID source = CreateSource(640);
    ASSERT_EQ(kvAddCameraConfigA(config, "Front Cam", &source), 0);
    ASSERT_EQ(kvCloseConfig(config), 0);
    const std::string before = ReadFile();
    // The saved file is bigger than the 100-byte limit set below, so writing it again must fail.
    ASSERT_GT(before.size(), 200u);

    config = kvOpenConfigA(path_.c_str());
    ASSERT_EQ(kvSetConfigValueA(config, "kvDefaultAnalogConfig", "Front Cam"), 0);
    // Files may grow to only 100 bytes while the configuration is saved.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignored so that going past the limit makes the write fail with EFBIG rather than the signal
    // ending the process.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Cleared so the EFBIG checked comes from this close.
    errno = 0;
    EXPECT_EQ(kvCloseConfig(config), KV_E_FAIL) << "closing reports the failed save";
    EXPECT_EQ(errno, EFBIG);
    // The limit and the handler are restored before the checks read the file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(ReadFile(), before);
    // The only entry left is the configuration itself: nothing written during the failed save
    // remains.
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kvconfig.kvx"}) << "no partial file is left behind";
}

TEST_F(ConfigFileTest, DefaultFileLivesInTheApplicationDataFolder) {
    // The value is copied because a later setenv may overwrite the string getenv returned.
    const char *old = std::getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    // A null path opens the default file under XDG_CONFIG_HOME.
    KvHandle config = kvOpenConfigW(nullptr);
    ASSERT_NE(config, 0u);
    EXPECT_EQ(kvSetConfigValueA(config, "kvCedarSource", "2"), 0);
    EXPECT_EQ(kvCloseConfig(config), 0);
    // Restored before the file is checked, so later tests see the environment as it was.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    // The default file lies in a korvo folder the save created inside dir_, so TearDown removes it
    // too.
    path_ = dir_ + "/korvo/kvconfig.kvx";
    EXPECT_NE(ReadFile().find("<kvCedarSource>2</kvCedarSource>"), std::string::npos);
}

TEST_F(ConfigFileTest, ConversionsAndHandlesFailWithTheirFamilysValue) {
    // 0xff never occurs in UTF-8, and 0xD800 is a high surrogate with no low one after it.
    const char *badUtf8 = "Cam\xff";
    const char16_t badUtf16[] = {u'C', 0xD800, u'x', 0};
    GUID source = CreateSource(640), id{};
    char name[32];
    char16_t wide[32];
    KvHandle config = kvCreateConfigA(path_.c_str());
    ASSERT_NE(config, 0u);

    // Calls that return a handle fail with 0, and the others fail with -1, except the A delete,
    // which answers KV_E_FAIL.
    EXPECT_EQ(kvOpenConfigA(badUtf8), 0u);
    EXPECT_EQ(kvCreateConfigA(badUtf8), 0u);
    EXPECT_EQ(kvCreateConfigA(nullptr), 0u);
    EXPECT_EQ(kvOpenConfigW(badUtf16), 0u);
    EXPECT_EQ(kvCreateConfigW(badUtf16), 0u);
    EXPECT_EQ(kvAddCameraConfigA(config, badUtf8, &source), -1);
    EXPECT_EQ(kvAddCameraConfigW(config, badUtf16, &source), -1);
    EXPECT_EQ(kvFindCameraConfigA(config, badUtf8, &id), -1);
    EXPECT_EQ(kvFindCameraConfigW(config, badUtf16, &id), -1);
    EXPECT_EQ(kvDeleteCameraConfigA(config, badUtf8), KV_E_FAIL);
    EXPECT_EQ(kvDeleteCameraConfigW(config, badUtf16), -1);
    EXPECT_EQ(kvSetConfigValueA(config, badUtf8, "v"), -1);
    EXPECT_EQ(kvSetConfigValueA(config, "kvName", badUtf8), -1);
    EXPECT_EQ(kvSetConfigValueW(config, u"kvName", badUtf16), -1);
    EXPECT_EQ(kvGetConfigValueA(config, badUtf8, name, sizeof name, ""), -1);
    EXPECT_EQ(kvGetConfigValueA(config, "kvName", name, sizeof name, badUtf8), -1);
    // With a null default, a name that is not set fails through the A call, where the W call
    // succeeds and leaves the buffer alone.
    EXPECT_EQ(kvGetConfigValueA(config, "kvName", name, sizeof name, nullptr), -1);

    const GUID unknown = GuidLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}");
    EXPECT_EQ(kvAddCameraConfigA(config, "Cam", &unknown), -1) << "the source configuration must exist";
    EXPECT_EQ(kvGetFirstCameraConfigW(config, wide, 32, &id), 0u) << "an empty list";
    ASSERT_EQ(kvAddCameraConfigA(config, "Cam", &source), 0);
    // "Cam" with its terminator takes four char16_t, so a capacity of three gives no enumeration.
    EXPECT_EQ(kvGetFirstCameraConfigW(config, wide, 3, &id), 0u) << "a name that does not fit";
    KvHandle enumeration = kvGetFirstCameraConfigW(config, wide, 32, &id);
    ASSERT_NE(enumeration, 0u);
    EXPECT_EQ(std::u16string(wide), u"Cam");
    EXPECT_EQ(kvGetNextCameraConfigW(enumeration, wide, 32, &id), -1) << "the end of the list";

    // Each close takes only its own kind of handle. The wrong kind fails and leaves the handle
    // open, as the closes that follow succeed.
    EXPECT_EQ(kvCloseConfig(enumeration), KV_E_FAIL);
    EXPECT_EQ(kvCloseConfigEnum(config), -1);
    EXPECT_EQ(kvCloseConfigEnum(enumeration), 0);
    // A handle that is already closed is refused, and so is any call made on it.
    EXPECT_EQ(kvCloseConfigEnum(enumeration), -1);
    EXPECT_EQ(kvCloseConfig(config), 0);
    EXPECT_EQ(kvCloseConfig(config), KV_E_FAIL);
    EXPECT_EQ(kvSetConfigValueA(config, "kvName", "v"), -1);
    EXPECT_EQ(kvGetNextCameraConfigA(0, name, sizeof name, &id), -1);
}

// A user's file with a camera configuration and a setting.
const std::string kUsersFile =
    "<Korvo><CameraConfig><Front_Cam><width>640</width></Front_Cam></CameraConfig>"
    "<KorvoConfig><kvCedarSource>2</kvCedarSource></KorvoConfig></Korvo>\n";

// Reserved up front, since the cases below repeat a short tag up to a million times.
std::string Repeated(const std::string &text, size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

// The root element with elements inside it, `levels` deep in all.
std::string Nested(size_t levels) {
    // levels counts the root: Nested(3) is "<Korvo><a><a></a></a></Korvo>". levels must be at
    // least 1.
    return "<Korvo>" + Repeated("<a>", levels - 1) + Repeated("</a>", levels - 1) + "</Korvo>";
}

// One open, set and close, where the close saves and a failure prints errno. An ASSERT failure
// returns only from this helper, so the calling test goes on.
void SaveSetting(const std::string &path, const char *name, const char *value) {
    KvHandle config = kvOpenConfigA(path.c_str());
    ASSERT_NE(config, 0u);
    ASSERT_EQ(kvSetConfigValueA(config, name, value), 0);
    ASSERT_EQ(kvCloseConfig(config), 0) << std::strerror(errno);
}

mode_t ModeOf(const std::string &path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    // Permission bits plus the setuid, setgid and sticky bits. A failed stat is reported and gives
    // 0 from the zeroed struct.
    return status.st_mode & 07777;
}

bool ExitedWell(pid_t child) {
    int status = 0;
    // Reaps the child. It is true only for a normal exit with status 0, so a child killed by a
    // signal fails.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(ConfigFileTest, AFileThatCannotBeReadIsKeptAsideByTheFirstSave) {
    const struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"cut short", kUsersFile + "x<"},
        {"a document type", "<!DOCTYPE Korvo>\n" + kUsersFile},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n" + kUsersFile},
        {"one level deeper than the writer writes", Nested(256)},
        {"300000 levels", Nested(300000)},
        {"a million unclosed elements", "<Korvo>" + Repeated("<a>", 1000000)},
    };
    // Every aside name is kept, to check that they differ and that all survive the later saves.
    std::set<std::string> kept;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.text);
        KvHandle config = kvOpenConfigA(path_.c_str());
        ASSERT_NE(config, 0u);
        EXPECT_TRUE(ListCameras(config).empty());
        char keptAs[512] = "untouched";
        // 1 says the file found at open could not be used. The name stays empty until a save has
        // moved the file aside.
        EXPECT_EQ(kvGetUnreadableConfigFileA(config, keptAs, sizeof keptAs), 1);
        EXPECT_STREQ(keptAs, "") << "not set aside before a save";
        ASSERT_EQ(kvCloseConfig(config), 0);
        ASSERT_EQ(ReadFile(), c.text) << "a configuration that changed nothing leaves the file alone";

        // Collects the library's debug output during the save, so the aside file's name can be
        // found in it.
        korvo::test::DebugCapture debug;
        config = kvOpenConfigA(path_.c_str());
        ASSERT_EQ(kvSetConfigValueA(config, "kvDefaultAnalogConfigInput", "3"), 0);
        // An explicit save while the handle stays open; only after it does the query return a
        // name.
        ASSERT_EQ(kvSaveConfig(config), 0);
        ASSERT_EQ(kvGetUnreadableConfigFileA(config, keptAs, sizeof keptAs), 1);
        EXPECT_EQ(kvCloseConfig(config), 0);

        const std::string aside = keptAs;
        // The aside name is the path plus ".unreadable-", then eight digits, a dash, six digits,
        // and an optional dash and number.
        EXPECT_TRUE(std::regex_match(aside, std::regex(path_ + R"(\.unreadable-\d{8}-\d{6}(-\d+)?)"))) << aside;
        EXPECT_TRUE(kept.insert(aside).second) << "each file set aside keeps a name of its own";
        // The old content is kept byte for byte.
        EXPECT_EQ(ReadFile(aside), c.text);
        EXPECT_NE(debug.Text().find("kept as " + aside), std::string::npos) << debug.Text();
        const std::string now = ReadFile();
        EXPECT_NE(now.find("<kvDefaultAnalogConfigInput>3</kvDefaultAnalogConfigInput>"), std::string::npos) << now;
        EXPECT_EQ(now.find("kvCedarSource"), std::string::npos) << "nothing of what could not be read is made up";
    }
    // The saves made for later cases leave every earlier aside file in place.
    for (const std::string &aside : kept) EXPECT_TRUE(fs::exists(aside)) << aside;

    KvHandle config = kvOpenConfigA(path_.c_str());
    char keptAs[8];
    // A file the library wrote itself reads, so the query answers 0.
    EXPECT_EQ(kvGetUnreadableConfigFileA(config, keptAs, sizeof keptAs), 0) << "the saved file reads";
    EXPECT_EQ(kvGetUnreadableConfigFileA(0, keptAs, sizeof keptAs), -1);
    EXPECT_EQ(kvCloseConfig(config), 0);
}

TEST_F(ConfigFileTest, AFileTheUserMayNotReadIsKeptAsideToo) {
    // Root reads any file: the configuration is used by a user who is not.
    constexpr uid_t kNobody = 65534;
    const bool root = geteuid() == 0;
    if (root) {
        // Nobody must be able to create files in the directory for the save.
        ASSERT_EQ(chown(dir_.c_str(), kNobody, kNobody), 0);
    }
    WriteFile(kUsersFile);
    // Mode 0, so no one but root can read it.
    ASSERT_EQ(chmod(path_.c_str(), 0), 0);
    // The child writes the aside name into this pipe for the parent.
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    pid_t user = fork();
    if (user == 0) {
        // The group goes first, because once the user is dropped setgid is no longer allowed.
        // _exit skips the atexit handlers and static destructors the child inherited.
        if (root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
        KvHandle config = kvOpenConfigA(path_.c_str());
        char keptAs[512] = "";
        bool done = config && kvGetUnreadableConfigFileA(config, keptAs, sizeof keptAs) == 1 &&
                    kvSetConfigValueA(config, "kvCedarStandard", "0") == 0 && kvSaveConfig(config) == 0 &&
                    kvGetUnreadableConfigFileA(config, keptAs, sizeof keptAs) == 1;
        // The close runs whether or not the steps before it succeeded.
        done = kvCloseConfig(config) == 0 && done;
        ssize_t written = write(answer[1], keptAs, std::strlen(keptAs));
        _exit(done && written >= 0 ? 0 : 1);
    }
    // Closing the parent's write end lets the read loop see end of file once the child has exited.
    close(answer[1]);
    std::string keptAs;
    char buffer[512];
    for (ssize_t got; (got = read(answer[0], buffer, sizeof buffer)) > 0;) keptAs.append(buffer, size_t(got));
    close(answer[0]);
    ASSERT_TRUE(ExitedWell(user));
    ASSERT_TRUE(keptAs.starts_with(path_ + ".unreadable-")) << keptAs;
    // The aside file keeps mode 0.
    EXPECT_EQ(ModeOf(keptAs), 0u) << "set aside as it was";
    // Made readable so the test can compare its content.
    ASSERT_EQ(chmod(keptAs.c_str(), 0600), 0);
    EXPECT_EQ(ReadFile(keptAs), kUsersFile);
    // The file written in its place has mode 0600.
    EXPECT_EQ(ModeOf(path_), 0600u) << "the new file is the user's to read";
    EXPECT_NE(ReadFile().find("<kvCedarStandard>0</kvCedarStandard>"), std::string::npos);
}

TEST_F(ConfigFileTest, DocumentsNestAsDeepAsTheWriterWritesAndNoDeeper) {
    // 255 levels, root included, is the most the reader takes.
    auto deepest = korvo::ParseXml(Nested(255));
    ASSERT_TRUE(deepest);
    EXPECT_TRUE(korvo::SerializeXml(*deepest)) << "what the reader takes, the writer writes";
    std::string why;
    // One level more is refused, with a reason that names the line.
    EXPECT_FALSE(korvo::ParseXml(Nested(256), &why));
    EXPECT_EQ(why, "line 1: elements nested deeper than 255 levels");

    // A tree deeper than the stack would hold one frame per level goes all the same.
    korvo::XmlDocument deep;
    // Top sits above the root: the first Append makes the root itself, and each further one goes a
    // level deeper.
    korvo::XmlNode *node = &deep.Top();
    for (int level = 0; level < 1000000; ++level) node = &node->Append("a");
    // The writer refuses a tree deeper than the reader would take.
    EXPECT_FALSE(korvo::SerializeXml(deep));
    // Removing the root takes the whole chain down and leaves the document without a root.
    deep.Top().Remove(deep.Root());
    EXPECT_EQ(deep.Root(), nullptr);
}

TEST_F(ConfigFileTest, WritersAtOnceKeepEveryOnesChanges) {
    GUID source = CreateSource(640);
    // Both names share one source, which closing this file deletes.
    KvHandle config = kvCreateConfigA(path_.c_str());
    ASSERT_EQ(kvAddCameraConfigA(config, "Old", &source), 0);
    ASSERT_EQ(kvAddCameraConfigA(config, "Kept", &source), 0);
    ASSERT_EQ(kvCloseConfig(config), 0);

    // Two configurations of one process, as the viewer has them.
    KvHandle first = kvOpenConfigA(path_.c_str()), second = kvOpenConfigA(path_.c_str());
    GUID viewer = CreateSource(720);  // closing the first file took `source` with it
    ASSERT_EQ(kvAddCameraConfigA(first, "Viewer", &viewer), 0);
    ASSERT_EQ(kvSetConfigValueA(second, "kvCedarSource", "1"), 0);
    ASSERT_EQ(kvCloseConfig(first), 0);
    ASSERT_EQ(kvCloseConfig(second), 0);

    // Processes that have all read the file before any of them writes it.
    constexpr int kWriters = 8;
    // Each child writes a byte on opened once it has read the file and made its changes. Closing
    // the parent's end of go then releases them all at once.
    int opened[2], go[2];
    ASSERT_EQ(pipe(opened), 0);
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        pid_t child = fork();
        if (child == 0) {
            close(opened[0]);
            // The child's copy of go's write end must be closed, or its read would never see end
            // of file.
            close(go[1]);
            KvSourceConfig record{};
            record.width = 100 + writer;
            GUID mine{};
            const std::string camera = "Cam " + std::to_string(writer), number = std::to_string(writer);
            KvHandle own = kvOpenConfigA(path_.c_str());
            // Writer 0 also deletes Old, so the result shows a deletion merged with the others'
            // additions.
            bool done = own && kvCreateSourceConfiguration(&record, &mine) == 0 &&
                        kvAddCameraConfigA(own, camera.c_str(), &mine) == 0 &&
                        kvSetConfigValueA(own, ("kvWriter" + number).c_str(), number.c_str()) == 0 &&
                        kvSetConfigValueA(own, "kvLast", number.c_str()) == 0 &&
                        (writer != 0 || kvDeleteCameraConfigA(own, "Old") == 0);
            char byte = 1, start;
            // read returns 0 only at end of file, when every write end of go is closed.
            done = write(opened[1], &byte, 1) == 1 && read(go[0], &start, 1) == 0 && done;
            // The close is what saves.
            done = kvCloseConfig(own) == 0 && done;
            _exit(done ? 0 : 1);
        }
        writers.push_back(child);
    }
    close(opened[1]);
    close(go[0]);
    char byte;
    // Eight bytes mean every child has opened the file and made its changes.
    for (int writer = 0; writer < kWriters; ++writer) ASSERT_EQ(read(opened[0], &byte, 1), 1);
    close(go[1]);  // all at once
    close(opened[0]);
    for (pid_t writer : writers) EXPECT_TRUE(ExitedWell(writer));

    config = kvOpenConfigA(path_.c_str());
    std::set<std::string> names;
    for (const Listed &l : ListCameras(config)) names.insert(l.name);
    // Old is gone through writer 0. Kept and Viewer come from before the writers ran.
    std::set<std::string> expected{"Kept", "Viewer"};
    for (int writer = 0; writer < kWriters; ++writer) expected.insert("Cam " + std::to_string(writer));
    EXPECT_EQ(names, expected);
    for (int writer = 0; writer < kWriters; ++writer) {
        // One digit per name holds while kWriters is at most 10.
        std::u16string name = u"kvWriter" + std::u16string(1, char16_t(u'0' + writer));
        EXPECT_EQ(ValueOf(config, name.c_str()), std::u16string(1, char16_t(u'0' + writer)));
    }
    EXPECT_EQ(ValueOf(config, u"kvCedarSource"), u"1");
    std::u16string last = ValueOf(config, u"kvLast");
    EXPECT_TRUE(last.size() == 1 && last[0] >= u'0' && last[0] < u'0' + kWriters) << "one writer is last";
    EXPECT_EQ(kvCloseConfig(config), 0);
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kvconfig.kvx"}) << "no lock or temporary file stays";
}

TEST_F(ConfigFileTest, SavesKeepTheFilesModeAndWriteThroughLinks) {
    mode_t mask = umask(0);  // the new file's mode is the library's choice, not the process's mask
    SaveSetting(path_, "kvA", "1");
    umask(mask);
    // With no mask in play, 0600 is the library's own mode.
    EXPECT_EQ(ModeOf(path_), 0600u);
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    // A changed mode survives the next save.
    SaveSetting(path_, "kvB", "2");
    EXPECT_EQ(ModeOf(path_), 0640u);

    // A relative link to a file that is not there yet, in another folder.
    fs::create_directory(dir_ + "/real");
    const std::string link = dir_ + "/link.kvx", target = dir_ + "/real/target.kvx";
    // The target is relative to the link's folder, and it does not exist until the first save.
    ASSERT_EQ(symlink("real/target.kvx", link.c_str()), 0);
    SaveSetting(link, "kvC", "3");
    SaveSetting(link, "kvD", "4");
    // The saves wrote through the link rather than replacing it.
    EXPECT_TRUE(fs::is_symlink(link));
    // The second save kept the first save's setting in the target.
    EXPECT_NE(ReadFile(target).find("<kvC>3</kvC>\r\n\t\t<kvD>4</kvD>"), std::string::npos) << ReadFile(target);
    EXPECT_EQ(ModeOf(target), 0600u);
    std::vector<std::string> entries = DirectoryEntries();
    std::sort(entries.begin(), entries.end());
    // No temporary remains beside the link, and the target lives in real.
    EXPECT_EQ(entries, (std::vector<std::string>{"kvconfig.kvx", "link.kvx", "real"}));
}

TEST_F(ConfigFileTest, TemporariesOfDeadWritersAreRemovedAtTheNextSave) {
    // stale and live share the ".saving-" prefix, with six characters after it.
    const std::string stale = path_ + ".saving-Ab12Cd", live = path_ + ".saving-Li1ve0";
    // The user's own files must survive, one of them with the same prefix.
    const std::vector<std::string> usersOwn = {path_ + ".backup", path_ + ".saving-notmine"};
    for (const std::string &file : usersOwn) std::ofstream(file) << "the user's";
    std::ofstream(stale) << "<Korvo><Kor";  // what a writer killed while writing left

    // A writer still writing holds its file locked.
    int locked[2], release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t writer = fork();
    if (writer == 0) {
        // Closing the child's write end of release lets its read see end of file once the parent
        // closes its own.
        close(release[1]);
        int file = open(live.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        char byte = 1;
        // The lock is held until the child exits, and the byte tells the parent it is held.
        bool held = file >= 0 && flock(file, LOCK_EX) == 0 && write(locked[1], &byte, 1) == 1;
        _exit(held && read(release[0], &byte, 1) == 0 ? 0 : 1);
    }
    close(locked[1]);
    close(release[0]);
    char byte;
    // Waits until the child holds the lock before saving.
    ASSERT_EQ(read(locked[0], &byte, 1), 1);
    close(locked[0]);

    // The save removes the unlocked stale temporary and leaves the locked one.
    SaveSetting(path_, "kvA", "1");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    for (const std::string &file : usersOwn) EXPECT_EQ(ReadFile(file), "the user's") << file;
    // Releasing the child ends the lock along with its process.
    close(release[1]);
    EXPECT_TRUE(ExitedWell(writer));
}

TEST_F(ConfigFileTest, NamesTheFileCannotTellApartAreOneCameraOrSetting) {
    SaveSetting(path_, "foo", "1");
    // "foo" and "FOO" are one setting: the element keeps the first spelling and takes the new
    // value.
    SaveSetting(path_, "FOO", "2");
    KvHandle config = kvOpenConfigA(path_.c_str());
    EXPECT_EQ(ValueOf(config, u"FOO"), u"2") << "a set changes the setting a read finds";
    GUID first = CreateSource(640), second = CreateSource(720), found{};
    ASSERT_EQ(kvAddCameraConfigA(config, "my_cam", &first), 0);
    // "A B" and "a_b" are one camera. The second add rebinds "A B" to second and keeps the first
    // spelling.
    ASSERT_EQ(kvAddCameraConfigA(config, "A B", &first), 0);
    ASSERT_EQ(kvAddCameraConfigA(config, "a_b", &second), 0);
    // Before the file is reopened, names list as they were added.
    EXPECT_EQ(ListCameras(config), (std::vector<Listed>{{"my_cam", first}, {"A B", second}}));
    ASSERT_EQ(kvCloseConfig(config), 0);
    const std::string text = ReadFile();
    EXPECT_NE(text.find("<foo>2</foo>"), std::string::npos) << text;
    EXPECT_EQ(text.find("FOO"), std::string::npos) << text;
    EXPECT_NE(text.find("<A_B>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<a_b>"), std::string::npos) << text;

    config = kvOpenConfigA(path_.c_str());
    EXPECT_EQ(kvFindCameraConfigA(config, "my_cam", &found), 0) << "found again as it was added";
    ASSERT_EQ(kvFindCameraConfigA(config, "a b", &found), 0);
    KvSourceConfig read{};
    ASSERT_EQ(kvGetSourceConfiguration(&found, &read), 0);
    EXPECT_EQ(read.width, 720);
    EXPECT_EQ(kvCloseConfig(config), 0);

    // A name longer than any the library stores hides nothing after it.
    WriteFile("<Korvo><CameraConfig><Before/><" + std::string(600, 'x') + "/><After/></CameraConfig></Korvo>");
    config = kvOpenConfigA(path_.c_str());
    std::vector<std::string> names;
    for (const Listed &l : ListCameras(config)) names.push_back(l.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Before", "After"}));
    EXPECT_EQ(kvCloseConfig(config), 0);
}

TEST_F(ConfigFileTest, AFailedSaveSaysWhy) {
    const std::string missing = dir_ + "/missing/kvconfig.kvx";
    // Opening a path whose directory does not exist succeeds; only the save fails.
    KvHandle config = kvOpenConfigA(missing.c_str());
    ASSERT_NE(config, 0u);
    ASSERT_EQ(kvSetConfigValueA(config, "kvA", "1"), 0);
    errno = 0;
    // errno carries the reason, ENOENT for the missing directory.
    EXPECT_EQ(kvSaveConfig(config), KV_E_FAIL);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(kvCloseConfig(config), KV_E_FAIL) << "the changes are still unsaved";
    EXPECT_EQ(errno, ENOENT);
    // The handle is closed even though the close failed, so a save through it fails.
    EXPECT_EQ(kvSaveConfig(config), KV_E_FAIL) << "closed all the same";
    // The save does not create the missing directory.
    EXPECT_FALSE(fs::exists(dir_ + "/missing"));
}

}  // namespace
