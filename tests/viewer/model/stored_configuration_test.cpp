// The stored-configuration objects over real configuration files in a temporary folder: the
// settings they write and read back, their defaults, integer base detection, the input
// table's configurations and names, and the derived YPbPr + Sync configurations.
#include "emulator_process.h"
#include "model/adjustment_key.h"
#include "model/analog_config.h"
#include "model/camera_link_config.h"
#include "model/cedar_config.h"
#include "model/input_table.h"
#include "model/stored_configurations.h"

#include <korvo/korvo.h>

#include <stdlib.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace korvo::viewer;

// Compares two GUIDs byte by byte, since this file relies on no equality operator for GUID.
bool Same(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Gives a config path in a fresh temporary folder, widened char by char to UTF-16; nothing creates
// the file, which the defaults test relies on.
struct TempFile {
    korvo::test::TempDir dir;
    std::u16string path;
    TempFile() {
        std::string narrow = dir.Path() + "/kvconfig.kvx";
        path.assign(narrow.begin(), narrow.end());
    }
};

// A setting as it stands in the file, read through a handle of its own.
std::u16string StoredText(const std::u16string &path, const char16_t *key) {
    // A separate handle reads what reached the file rather than what an open object holds in
    // memory.
    KvHandle config = kvOpenConfigW(path.c_str());
    // The buffer starts as "(absent)", and that text comes back if the call writes nothing into
    // it.
    char16_t text[256] = u"(absent)";
    kvGetConfigValueW(config, key, text, 256, nullptr);
    kvCloseConfig(config);
    return text;
}

// Returns the name of input 0 and expects InputName to report success.
std::u16string NameOf(CInputConfig &config) {
    char16_t name[64] = {};
    EXPECT_EQ(config.InputName(0, name, 64), 0);
    return name;
}

TEST(StoredConfiguration, IntegersAreReadWithBaseDetection) {
    struct Case {
        const char16_t *text;
        int value;
    } cases[] = {{u"0x10", 16}, {u"010", 8}, {u"42", 42}, {u"-1", -1}, {u"junk", 0}, {u"12abc", 12}, {u"", 0}};
    TempFile file;
    CCedarConfig writer;
    ASSERT_EQ(writer.Open(file.path.c_str()), KV_S_OK);
    // Each write replaces the last, so the file closes holding the last text, the empty one.
    for (const Case &each : cases) ASSERT_EQ(writer.SetValue(u"kvCedarSource", each.text), KV_S_OK);
    writer.Close();
    for (const Case &each : cases) {
        SCOPED_TRACE(std::string(each.text, each.text + std::char_traits<char16_t>::length(each.text)));
        CCedarConfig config;
        ASSERT_EQ(config.Open(file.path.c_str()), KV_S_OK);
        // Each case writes its own text first, so the first read tests the value held in memory.
        ASSERT_EQ(config.SetValue(u"kvCedarSource", each.text), KV_S_OK);
        EXPECT_EQ(config.GetIntegerValue(u"kvCedarSource", 7), each.value);
        config.Close();
        // Reopening reads the value back through the file, so both paths must parse alike.
        ASSERT_EQ(config.Open(file.path.c_str()), KV_S_OK);
        EXPECT_EQ(config.GetIntegerValue(u"kvCedarSource", 7), each.value) << "through the file";
    }
    CCedarConfig config;
    ASSERT_EQ(config.Open(file.path.c_str()), KV_S_OK);
    // Only a key that is not there at all yields the default; a present but unparsable value
    // yields 0.
    EXPECT_EQ(config.GetIntegerValue(u"kvNotSet", 7), 7);
    ASSERT_EQ(config.SetIntegerValue(u"kvCedarSource", -1), KV_S_OK);
    config.Close();
    // SetIntegerValue writes decimal text, so -1 is stored as "-1", not as a hex form.
    EXPECT_EQ(StoredText(file.path, u"kvCedarSource"), u"-1") << "written as decimal text";
}

TEST(StoredConfiguration, AFreshFileGivesTheDefaults) {
    TempFile file;
    CAnalogConfig analog;
    CCedarConfig cedar;
    CCameraLinkConfig cameraLink;
    // All three objects open the same path, whose file does not exist yet.
    for (CInputConfig *config : {(CInputConfig *)&analog, (CInputConfig *)&cedar, (CInputConfig *)&cameraLink})
        ASSERT_EQ(config->Open(file.path.c_str()), KV_S_OK);
    GUID configuration{};
    // Preset to 9 so the checks show GetDefaultSelection overwrites both outputs.
    int source = 9, input = 9;
    analog.GetDefaultSelection(&configuration, &source, &input);
    EXPECT_TRUE(Same(configuration, KV_SOURCE_CONFIG_COMPOSITE_NTSC));
    EXPECT_EQ(source, 0);
    EXPECT_EQ(input, 0);
    EXPECT_EQ(NameOf(analog), u"Composite NTSC CCIR");
    cedar.GetDefaultSelection(&configuration, &source, &input);
    EXPECT_TRUE(Same(configuration, KV_SOURCE_CONFIG_COMPOSITE_NTSC));
    EXPECT_EQ(source, 0);
    // On a fresh file the Cedar's standard is 1, matching its NTSC composite default.
    EXPECT_EQ(cedar.Standard(), 1);
    EXPECT_EQ(NameOf(cedar), u"Cedar Input");
    cameraLink.GetDefaultSelection(&configuration, &source, &input);
    EXPECT_TRUE(Same(configuration, KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2))
        << "a board without a stored default has no current configuration either";
    char16_t name[8];
    // Only input 0 exists, so index 1 returns -1 for both the analog and the Cedar objects.
    EXPECT_EQ(analog.InputName(1, name, 8), -1);
    EXPECT_EQ(cedar.InputName(1, name, 8), -1);
    analog.Close();
    cedar.Close();
    cameraLink.Close();
    // Closing objects that changed nothing leaves the file uncreated.
    EXPECT_FALSE(korvo::test::PathExists(file.dir.Path() + "/kvconfig.kvx")) << "nothing changed, nothing written";
}

// Every input of the table, stored as the analog default and loaded again: the configuration
// identifiers are the library's of that kind, standard and sampling, and the name is the row's.
// Closing a file takes the configurations stored through it out of the library's store, so
// each is stored once (HD-SDI's one row, under its first standard and sampling), in a child
// process whose store nothing else needs.
void StoreEveryAnalogInputAndLoadItBack() {
    TempFile file;
    CAnalogConfig analog;
    // Covers every type from composite to HD-SDI under both ntsc and both ccir values; every
    // combination must have a row.
    for (int type = kInputComposite; type <= kInputHdSdi; ++type)
        for (bool ntsc : {true, false})
            for (bool ccir : {true, false}) {
                SCOPED_TRACE(testing::Message() << "type " << type << " ntsc " << ntsc << " ccir " << ccir);
                const InputRow *row = FindInputRow(type, ntsc, ccir);
                ASSERT_NE(row, nullptr);
                // HD-SDI has one row whatever the standard and sampling, so it is stored only
                // once, under ntsc and ccir.
                if (type == kInputHdSdi && !(ntsc && ccir)) continue;
                ASSERT_EQ(analog.Open(file.path.c_str()), KV_S_OK);
                // Stores source 5 and input type+1, so the input read back tells the types apart.
                ASSERT_EQ(analog.StoreDefaultSelection(InputConfiguration(*row), 5, type + 1), KV_S_OK);
                analog.Close();
                // The input is written as a single digit, '1' plus the type; type 2, for example,
                // is stored as "3".
                EXPECT_EQ(StoredText(file.path, u"kvDefaultAnalogConfigInput"), std::u16string(1, u'1' + type));
                ASSERT_EQ(analog.Open(file.path.c_str()), KV_S_OK);
                EXPECT_EQ(analog.InputType(), type);
                EXPECT_EQ(analog.InputIndex(), type + 1);
                // HD-SDI's single row keeps no standard or sampling of its own, so those checks
                // are skipped for it.
                if (type != kInputHdSdi) {
                    EXPECT_EQ(analog.Ntsc(), ntsc);
                    EXPECT_EQ(analog.Ccir(), ccir);
                }
                EXPECT_EQ(NameOf(analog), row->name.text);
                int input = -1;
                analog.GetDefaultSelection(nullptr, nullptr, &input);
                EXPECT_EQ(input, type + 1);
                analog.Close();
            }
    // Type 8 has no row in the table.
    EXPECT_EQ(FindInputRow(8, true, true), nullptr);
    EXPECT_EQ(FindInputRow(kInputHdSdi, false, false), FindInputRow(kInputHdSdi, true, true));
}

TEST(StoredConfiguration, EveryAnalogInputRoundTripsThroughTheFile) {
    EXPECT_TRUE(korvo::test::RunInChild(StoreEveryAnalogInputAndLoadItBack));
}

TEST(StoredConfiguration, YPbPrSyncConfigurationsAreDerivedWithoutSyncOnGreen) {
    CAnalogConfig analog;
    // The order of the kinds matches the order of kYPbPrConfigurations, position for position.
    const struct { bool ntsc, ccir; } kinds[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (int position = 0; position < 4; ++position) {
        SCOPED_TRACE(position);
        const InputRow *row = FindInputRow(kInputYPbPrSync, kinds[position].ntsc, kinds[position].ccir);
        ASSERT_NE(row, nullptr);
        // The row holds the plain YPbPr configuration; InputConfiguration derives a different
        // identifier from it.
        EXPECT_TRUE(Same(row->configuration, kYPbPrConfigurations[position]));
        GUID derived = InputConfiguration(*row);
        EXPECT_FALSE(Same(derived, kYPbPrConfigurations[position]));
        KvSourceConfig original{}, made{};
        ASSERT_EQ(kvGetSourceConfiguration(&kYPbPrConfigurations[position], &original), 0);
        ASSERT_EQ(kvGetSourceConfiguration(&derived, &made), 0);
        EXPECT_EQ(original.syncOnGreen, 1);
        EXPECT_EQ(made.syncOnGreen, 0);
        // Copying syncOnGreen back lets memcmp check that every other field is unchanged.
        made.syncOnGreen = original.syncOnGreen;
        EXPECT_EQ(std::memcmp(&made, &original, sizeof made), 0) << "all else as the YPbPr configuration";
    }
    CAnalogConfig again;
    EXPECT_FALSE(Same(InputConfiguration(*FindInputRow(kInputYPbPrSync, true, true)), GUID{}));
}

TEST(StoredConfiguration, TheCedarKeepsItsStandardAndSource) {
    struct Case {
        const GUID *configuration;
        int source;
        const char16_t *standardText;
        const GUID *readBack;
    } cases[] = {
        {&KV_SOURCE_CONFIG_COMPOSITE_PAL, 2, u"0", &KV_SOURCE_CONFIG_COMPOSITE_PAL},
        {&KV_SOURCE_CONFIG_RGB_PAL, CCedarConfig::kQuadSource, u"1", &KV_SOURCE_CONFIG_COMPOSITE_NTSC},
        {&KV_SOURCE_CONFIG_COMPOSITE_NTSC, 3, u"1", &KV_SOURCE_CONFIG_COMPOSITE_NTSC},
    };
    TempFile file;
    for (const Case &each : cases) {
        SCOPED_TRACE(each.source);
        CCedarConfig cedar;
        ASSERT_EQ(cedar.Open(file.path.c_str()), KV_S_OK);
        ASSERT_EQ(cedar.StoreDefaultSelection(*each.configuration, each.source, 1), KV_S_OK);
        cedar.Close();
        EXPECT_EQ(StoredText(file.path, u"kvCedarStandard"), each.standardText);
        ASSERT_EQ(cedar.Open(file.path.c_str()), KV_S_OK);
        // The first character minus '0' gives the number, for example "1" gives 1.
        EXPECT_EQ(cedar.Standard(), each.standardText[0] - u'0');
        GUID configuration{};
        int source = 9, input = 9;
        cedar.GetDefaultSelection(&configuration, &source, &input);
        EXPECT_TRUE(Same(configuration, *each.readBack));
        EXPECT_EQ(source, each.source);
        // The input reads back as 0 in each case, although 1 was stored.
        EXPECT_EQ(input, 0);
    }
}

// In a child process: closing the file takes the stored configuration out of the store.
void StoreACameraLinkChoiceAndLoadItBack() {
    TempFile file;
    KvSourceConfig original{};
    ASSERT_EQ(kvGetSourceConfiguration(&KV_SOURCE_CONFIG_RGB_NTSC, &original), 0);
    CCameraLinkConfig cameraLink;
    ASSERT_EQ(cameraLink.Open(file.path.c_str()), KV_S_OK);
    // Stores the RGB NTSC configuration, which is saved under kFirstConfigName and not under the
    // library's identifier.
    ASSERT_EQ(cameraLink.StoreDefaultSelection(KV_SOURCE_CONFIG_RGB_NTSC, 0, 0), KV_S_OK);
    cameraLink.Close();
    EXPECT_EQ(StoredText(file.path, u"kvDefaultCLConfig"), CCameraLinkConfig::kFirstConfigName);
    ASSERT_EQ(cameraLink.Open(file.path.c_str()), KV_S_OK);
    EXPECT_EQ(cameraLink.ConfigName(), CCameraLinkConfig::kFirstConfigName);
    GUID configuration{};
    cameraLink.GetDefaultSelection(&configuration, nullptr, nullptr);
    KvSourceConfig stored{};
    // The identifier read back names a stored configuration, and its fields must match the
    // original in video type and sync on green.
    ASSERT_EQ(kvGetSourceConfiguration(&configuration, &stored), 0);
    EXPECT_EQ(stored.videoType, original.videoType);
    EXPECT_EQ(stored.syncOnGreen, original.syncOnGreen);
    EXPECT_EQ(NameOf(cameraLink), u"Camera Link");
}

TEST(StoredConfiguration, TheCameraLinkChoiceIsTheBoardsDefault) {
    EXPECT_TRUE(korvo::test::RunInChild(StoreACameraLinkChoiceAndLoadItBack));
}

TEST(StoredConfiguration, WithoutAPathTheLibrarysDefaultFileIsUsed) {
    korvo::test::TempDir home;
    // Redirects the config home, so the library's default file lies at home/korvo/kvconfig.kvx.
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    StoredConfigurations stored;
    // A null path makes every board's object use the library's default file.
    stored.Open(nullptr);
    CInputConfig &analog = stored.ForBoardType(BoardType::kAlder);
    std::string expected = home.Path() + "/korvo/kvconfig.kvx";
    EXPECT_EQ(analog.Path(), std::u16string(expected.begin(), expected.end()));
    ASSERT_EQ(analog.SetIntegerValue(u"kvDefaultAnalogConfigInput", 2), KV_S_OK);
    stored.Close();
    // A null path here opens the same default file; "absent" is the fallback if the key is
    // missing.
    KvHandle config = kvOpenConfigW(nullptr);
    char16_t text[16] = {};
    kvGetConfigValueW(config, u"kvDefaultAnalogConfigInput", text, 16, u"absent");
    kvCloseConfig(config);
    EXPECT_EQ(std::u16string(text), u"2");
    // ForBoardType gives Cedar a CCedarConfig, Birch a CCameraLinkConfig and Alder a
    // CAnalogConfig.
    EXPECT_NE(dynamic_cast<CCedarConfig *>(&stored.ForBoardType(BoardType::kCedar)), nullptr);
    EXPECT_NE(dynamic_cast<CCameraLinkConfig *>(&stored.ForBoardType(BoardType::kBirch)), nullptr);
    EXPECT_NE(dynamic_cast<CAnalogConfig *>(&analog), nullptr);
}

TEST(StoredConfiguration, AdjustmentKeysNameStandardSamplingTypeAndAdjustment) {
    // The key is "kvAdj_", three numbers for the configuration, then "-" and the adjustment's
    // identifier: composite NTSC gives 0_0_0 and S-Video PAL square gives 1_1_1.
    EXPECT_EQ(AdjustmentKey(KV_SOURCE_CONFIG_COMPOSITE_NTSC, KVADJUST_BRIGHTNESS),
              u"kvAdj_0_0_0-efe6bd67-e4b8-443f-ba6e-526ccf44eacf");
    EXPECT_EQ(AdjustmentKey(KV_SOURCE_CONFIG_SVIDEO_PAL_SQUARE, KVADJUST_BRIGHTNESS),
              u"kvAdj_1_1_1-efe6bd67-e4b8-443f-ba6e-526ccf44eacf");
}

}  // namespace
