// The configuration file through the camera configuration exports: camera configurations and
// settings stored in a real file and read back, names the file cannot hold, files the reader
// must survive, a write that fails, and the A/W conversions.
#include "core/com.h"

#include <korvo/korvo.h>
#include <korvo_base/guid_text.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using korvo::base::GuidLiteral;

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvo-config-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/kvconfig.kvx";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string ReadFile() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void WriteFile(const std::string &text) const { std::ofstream(path_, std::ios::binary) << text; }
    std::vector<std::string> DirectoryEntries() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        return names;
    }

    std::string dir_;
    std::string path_;
};

struct Listed {
    std::string name;
    GUID id;
    bool operator==(const Listed &other) const { return name == other.name && other.id == id; }
};

std::ostream &operator<<(std::ostream &out, const Listed &l) {
    return out << l.name << " " << korvo::base::GuidText(l.id);
}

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
    char16_t value[256] = u"untouched";
    EXPECT_EQ(kvGetConfigValueW(config, name, value, 256, nullptr), 0);
    return value;
}

const GUID kPipe = GuidLiteral("{938B83FD-B24B-4D7D-BD7A-5E7C31B1CBEF}");

TEST_F(ConfigFileTest, CameraConfigurationsAndSettingsSurviveCloseAndReopen) {
    KvHandle config = kvOpenConfigA(path_.c_str());
    ASSERT_NE(config, 0u);
    EXPECT_TRUE(ListCameras(config).empty());
    EXPECT_EQ(kvCloseConfig(config), 0);
    EXPECT_FALSE(fs::exists(path_)) << "nothing changed, nothing written";

    config = kvOpenConfigA(path_.c_str());
    ASSERT_NE(config, 0u);
    GUID front = CreateSource(640), rear = CreateSource(720), replaced = CreateSource(768), gone = CreateSource(1);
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
    ASSERT_EQ(kvSetConfigValueA(config, "kvAdj_0_1_2-Größe", "a & b <c> \"d\"\r\nÄ"), 0);

    GUID found{};
    EXPECT_EQ(kvFindCameraConfigA(config, "Front Cam", &found), 0);
    EXPECT_EQ(found, replaced);
    EXPECT_EQ(kvFindCameraConfigA(config, "Old", &found), 0) << "listed until reopened";
    EXPECT_EQ(found, gone);
    EXPECT_EQ(kvFindCameraConfigA(config, "front cam", &found), -1) << "names compare exactly";
    EXPECT_EQ(ListCameras(config),
              (std::vector<Listed>{{"Front Cam", replaced}, {"Rück Kamera 2", rear}, {"Old", gone}}));
    EXPECT_EQ(kvCloseConfig(config), 0);

    KvSourceConfig scratch;
    for (const GUID *id : {&rear, &replaced, &gone})
        EXPECT_EQ(kvGetSourceConfiguration(id, &scratch), -1) << "closing deletes the listed source configurations";
    EXPECT_EQ(kvDeleteSourceConfiguration(&front), 0) << "a rebound name's earlier one stays the caller's";

    std::string text = ReadFile();
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Korvo>\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\t\t<Front_Cam>\r\n\t\t\t<configType>1</configType>\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("<pipeParams1>00000028deadbeef00000002"), std::string::npos) << text;
    EXPECT_NE(text.find("<pipeGUID1>{938B83FD-B24B-4D7D-BD7A-5E7C31B1CBEF}</pipeGUID1>"), std::string::npos);
    EXPECT_NE(text.find("<Flags>0xffffffff</Flags>"), std::string::npos);
    EXPECT_EQ(text.find("Old"), std::string::npos);

    config = kvOpenConfigW(std::u16string(path_.begin(), path_.end()).c_str());
    ASSERT_NE(config, 0u);
    auto listed = ListCameras(config);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "Front Cam");
    EXPECT_EQ(listed[1].name, "Rück Kamera 2");
    KvSourceConfig read{};
    ASSERT_EQ(kvGetSourceConfiguration(&listed[0].id, &read), 0);
    EXPECT_EQ(read.width, 768);
    EXPECT_EQ(read.xOffset, 3);
    EXPECT_EQ(read.videoStandard, 1);
    EXPECT_EQ(read.Flags, 0xFFFFFFFFu);
    uint32_t params[56] = {sizeof params};
    GUID pipe{};
    ASSERT_EQ(kvGetSourceConfigurationPipe(&listed[1].id, 1, &pipe, params), 0);
    EXPECT_EQ(pipe, kPipe);
    EXPECT_EQ(std::vector<uint32_t>(params, params + 10), std::vector<uint32_t>(block, block + 10));
    params[0] = sizeof params;
    ASSERT_EQ(kvGetSourceConfigurationPipe(&listed[1].id, 0, &pipe, params), 0);
    EXPECT_EQ(params[1], 0x12345678u);

    EXPECT_EQ(ValueOf(config, u"kvDefaultAnalogConfig"), u"Front Cam");
    EXPECT_EQ(ValueOf(config, u"kvAdj_0_1_2-Größe"), u"a & b <c> \"d\"\r\nÄ");
    EXPECT_EQ(ValueOf(config, u"kvMissing"), u"untouched");
    char value[64];
    ASSERT_EQ(kvGetConfigValueA(config, "kvAdj_0_1_2-Größe", value, sizeof value, ""), 0);
    EXPECT_STREQ(value, "a & b <c> \"d\"\r\nÄ");
    ASSERT_EQ(kvGetConfigValueA(config, "kvCedarStandard", value, sizeof value, "1"), 0);
    EXPECT_STREQ(value, "1");
    EXPECT_EQ(kvGetConfigValueA(config, "kvDefaultAnalogConfig", value, 4, ""), -1) << "does not fit";
    GUID ids[2] = {listed[0].id, listed[1].id};
    EXPECT_EQ(kvDeleteCameraConfigA(config, "Front Cam"), 0);
    EXPECT_EQ(kvDeleteCameraConfigW(config, u"Rück Kamera 2"), 0);
    EXPECT_EQ(kvCloseConfig(config), 0);
    for (const GUID &id : ids) EXPECT_EQ(kvGetSourceConfiguration(&id, &scratch), -1);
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
    GUID source = CreateSource(640);
    KvHandle config = kvCreateConfigA(path_.c_str());
    ASSERT_NE(config, 0u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kvAddCameraConfigA(config, c.name, &source), c.camera ? 0 : -1);
        EXPECT_EQ(kvSetConfigValueA(config, c.name, "v"), c.setting ? 0 : -1);
    }
    EXPECT_EQ(kvSetConfigValueA(config, "kvText", "bell \a"), -1) << "no XML text holds a control character";
    EXPECT_EQ(kvSetConfigValueA(config, "kvLong", std::string(256, 'x').c_str()), -1);
    EXPECT_EQ(kvSetConfigValueW(config, u"kvLong", std::u16string(200, u'Ä').c_str()), 0);
    EXPECT_EQ(kvSetConfigValueW(config, u"kvLong", std::u16string(256, u'Ä').c_str()), -1) << "over 511 bytes";
    EXPECT_EQ(kvCloseConfig(config), 0);

    config = kvOpenConfigA(path_.c_str());
    ASSERT_NE(config, 0u);
    std::vector<std::string> names;
    for (const Listed &l : ListCameras(config)) names.push_back(l.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Front Cam", "Größe", " x.y-z", "ns:cam"}));
    EXPECT_EQ(ValueOf(config, u"Größe"), u"v");
    EXPECT_EQ(kvCloseConfig(config), 0);
}

TEST_F(ConfigFileTest, ReaderTakesWhatIsWellFormedAndOpensEmptyOtherwise) {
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.text);
        KvHandle config = kvOpenConfigA(path_.c_str());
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
    ASSERT_GT(before.size(), 200u);

    config = kvOpenConfigA(path_.c_str());
    ASSERT_EQ(kvSetConfigValueA(config, "kvDefaultAnalogConfig", "Front Cam"), 0);
    // Files may grow to only 100 bytes while the configuration is saved.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_EQ(kvCloseConfig(config), 0) << "closing does not report the failed save";
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(ReadFile(), before);
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kvconfig.kvx"}) << "no partial file is left behind";
}

TEST_F(ConfigFileTest, DefaultFileLivesInTheApplicationDataFolder) {
    const char *old = std::getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    KvHandle config = kvOpenConfigW(nullptr);
    ASSERT_NE(config, 0u);
    EXPECT_EQ(kvSetConfigValueA(config, "kvCedarSource", "2"), 0);
    EXPECT_EQ(kvCloseConfig(config), 0);
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    path_ = dir_ + "/korvo/kvconfig.kvx";
    EXPECT_NE(ReadFile().find("<kvCedarSource>2</kvCedarSource>"), std::string::npos);
}

TEST_F(ConfigFileTest, ConversionsAndHandlesFailWithTheirFamilysValue) {
    const char *badUtf8 = "Cam\xff";
    const char16_t badUtf16[] = {u'C', 0xD800, u'x', 0};
    GUID source = CreateSource(640), id{};
    char name[32];
    char16_t wide[32];
    KvHandle config = kvCreateConfigA(path_.c_str());
    ASSERT_NE(config, 0u);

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
    EXPECT_EQ(kvGetConfigValueA(config, "kvName", name, sizeof name, nullptr), -1);

    const GUID unknown = GuidLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}");
    EXPECT_EQ(kvAddCameraConfigA(config, "Cam", &unknown), -1) << "the source configuration must exist";
    EXPECT_EQ(kvGetFirstCameraConfigW(config, wide, 32, &id), 0u) << "an empty list";
    ASSERT_EQ(kvAddCameraConfigA(config, "Cam", &source), 0);
    EXPECT_EQ(kvGetFirstCameraConfigW(config, wide, 3, &id), 0u) << "a name that does not fit";
    KvHandle enumeration = kvGetFirstCameraConfigW(config, wide, 32, &id);
    ASSERT_NE(enumeration, 0u);
    EXPECT_EQ(std::u16string(wide), u"Cam");
    EXPECT_EQ(kvGetNextCameraConfigW(enumeration, wide, 32, &id), -1) << "the end of the list";

    EXPECT_EQ(kvCloseConfig(enumeration), KV_E_FAIL);
    EXPECT_EQ(kvCloseConfigEnum(config), -1);
    EXPECT_EQ(kvCloseConfigEnum(enumeration), 0);
    EXPECT_EQ(kvCloseConfigEnum(enumeration), -1);
    EXPECT_EQ(kvCloseConfig(config), 0);
    EXPECT_EQ(kvCloseConfig(config), KV_E_FAIL);
    EXPECT_EQ(kvSetConfigValueA(config, "kvName", "v"), -1);
    EXPECT_EQ(kvGetNextCameraConfigA(0, name, sizeof name, &id), -1);
}

}  // namespace
