// Source configurations: the built-in entries, the public records and their conversions, pipe
// slots, and the selection of a board input through the exports.
#include "api/source_table.h"
#include "core/device_interfaces.h"
#include "core/handle_manager.h"
#include "debug_capture.h"
#include "sources/builtin_source_configs.h"
#include "sources/source_config_store.h"

#include <korvo/korvo.h>
#include <korvo_base/guid_text.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace korvo;

// An identifier absent from the store when each test starts. The duplicate test adds it twice and
// deletes it twice, so later tests still find it missing.
constexpr GUID kUnknown = base::GuidLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}");

// Reads the store directly, bypassing the public conversions, so tests see the stored record
// itself. A missing identifier fails the expectation and yields a zeroed record, so the remaining
// checks still run.
KvVideoConfig Stored(const GUID &id) {
    auto video = SourceConfigs().Find(id);
    EXPECT_TRUE(video) << base::GuidText(id);
    return video.value_or(KvVideoConfig{});
}

// One expected built-in entry, with fields in the order they are compared below. A width and
// height of -1 on several digital entries are expected exactly as listed.
struct BuiltinCase {
    const GUID *id;
    int32_t configType, width, height, xOffset, yOffset, videoStandard, videoType;
    uint16_t squarePixel, syncOnGreen;
    int32_t depthCode, pixelClock, lineTotal;
    uint32_t flags;
};

// Covers a subset of the 64 entries. The camera control fields are checked from a rule derived
// below rather than listed per row.
TEST(BuiltinSourceConfigs, HoldTheListedValues) {
    const BuiltinCase cases[] = {
        {&KV_SOURCE_CONFIG_RS170_NTSC, 1, 720, 480, 0, 22, 0, 4, 0, 1, 8, 0, 0, 0},
        {&KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_NTSC, 1, 720, 480, 0, 22, 0, 2, 0, 0, 8, 0, 0, 0},
        {&KV_SOURCE_CONFIG_YPBPR_NTSC, 1, 720, 480, 0, 22, 0, 3, 0, 1, 8, 0, 0, 0},
        {&KV_SOURCE_CONFIG_COMPOSITE_NTSC_SQUARE, 1, 640, 480, 0, 22, 0, 0, 1, 1, 8, 0, 0, 0},
        {&KV_SOURCE_CONFIG_YPBPR_PAL_SQUARE, 1, 768, 576, 0, 22, 1, 3, 1, 1, 8, 0, 0, 0},
        {&KV_SOURCE_CONFIG_YPBPR_STANDARD4, 1, 720, 576, 0, 22, 4, 3, 0, 1, 8, 0, 0, 0},
        {&KV_SOURCE_CONFIG_RGB_STANDARD4_SQUARE, 1, 768, 576, 0, 22, 4, 2, 1, 1, 8, 0, 0, 0},
        {&KV_SOURCE_CONFIG_RS170_NTSC_10BIT, 1, 720, 480, 0, 22, 0, 4, 0, 1, 10, 0, 0, 0},
        {&KV_SOURCE_CONFIG_YPBPR_PAL_SQUARE_10BIT, 1, 768, 576, 0, 22, 1, 3, 1, 1, 10, 0, 0, 0},
        {&KV_SOURCE_CONFIG_DIGITAL_YPBPR_720X480, 1, 720, 480, 0, 0, 2, 3, 0, 0, 0, 0, 0, 0},
        {&KV_SOURCE_CONFIG_DIGITAL_YPBPR_720X576, 1, 720, 576, 0, 0, 2, 3, 0, 0, 0, 0, 0, 0},
        {&KV_SOURCE_CONFIG_DIGITAL_YPBPR_1280X720, 1, 1280, 720, 304, 26, 2, 3, 0, 0, 0, 74250000, 1650, 0},
        {&KV_SOURCE_CONFIG_DIGITAL_YPBPR_1920X1080, 1, 1920, 1080, 238, 21, 2, 3, 0, 0, 0, 74250000, 2200, 4},
        {&KV_SOURCE_CONFIG_DIGITAL_YPBPR, 1, -1, -1, 238, 21, 2, 3, 0, 0, 0, 74250000, 2200, 0},
        {&KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2, 2, -1, -1, 238, 21, 2, 2, 0, 0, 0, 74250000, 2200, 0},
        {&KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_FLAGS40, 2, -1, -1, 238, 21, 2, 2, 0, 0, 0, 74250000, 2200, 0x40},
        {&KV_SOURCE_CONFIG_DIGITAL_RGB, 1, -1, -1, 238, 21, 2, 2, 0, 0, 0, 74250000, 2200, 0},
        {&KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_STANDARD5, 2, -1, -1, 238, 21, 5, 2, 0, 0, 0, 74250000, 2200, 0},
        {&KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_STANDARD5_10BIT, 2, -1, -1, 238, 21, 5, 2, 0, 0, 10, 74250000, 2200, 0},
    };
    for (const BuiltinCase &c : cases) {
        SCOPED_TRACE(base::GuidText(*c.id));
        KvVideoConfig v = Stored(*c.id);
        EXPECT_EQ(v.configType, c.configType);
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_EQ(v.xOffset, c.xOffset);
        EXPECT_EQ(v.yOffset, c.yOffset);
        EXPECT_EQ(v.videoStandard, c.videoStandard);
        EXPECT_EQ(v.videoType, c.videoType);
        EXPECT_EQ(v.squarePixel, c.squarePixel);
        EXPECT_EQ(v.syncOnGreen, c.syncOnGreen);
        EXPECT_EQ(v.depthCode, c.depthCode);
        EXPECT_EQ(v.pixelClock, c.pixelClock);
        EXPECT_EQ(v.lineTotal, c.lineTotal);
        EXPECT_EQ(v.Flags, c.flags);
        // Entries with no pixel clock and a vertical offset of 22 must have both camera control
        // fields set to 15, and all others 0. RS170_NTSC (clock 0, offset 22) expects 15.
        // DIGITAL_YPBPR_720X480 also has clock 0, but its offset is 0, so it expects 0.
        bool analog = c.pixelClock == 0 && c.yOffset == 22;
        EXPECT_EQ(v.cameraControlDirection, analog ? 15 : 0);
        EXPECT_EQ(v.cameraControlDefault, analog ? 15 : 0);
    }
}

// Applications and stored camera configurations hold these identifiers: the public names
// keep their values, and name the built-in table's entries in its order.
TEST(BuiltinSourceConfigs, PublicNamesKeepTheirIdentifiers) {
    // Listed in the built-in table's own order: entry i of the table must carry the identifier of
    // name i.
    const std::pair<const GUID *, const char *> names[] = {
        {&KV_SOURCE_CONFIG_RS170_NTSC, "{F4DAF767-7AE3-41AE-8496-276716FB9735}"},
        {&KV_SOURCE_CONFIG_COMPOSITE_NTSC, "{1571D839-1B03-4318-95BF-0689651C087C}"},
        {&KV_SOURCE_CONFIG_SVIDEO_NTSC, "{5770A53C-FF7E-4D58-BB53-E7CA6DAD262D}"},
        {&KV_SOURCE_CONFIG_RGB_NTSC, "{5A8EE0E9-2667-4DC2-AEDC-63682BB12B91}"},
        {&KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_NTSC, "{8E90BD4D-768B-47BD-91BD-6DC833071E78}"},
        {&KV_SOURCE_CONFIG_YPBPR_NTSC, "{515F102B-113B-4443-8EA9-A884D5EE5A7B}"},
        {&KV_SOURCE_CONFIG_RS170_NTSC_SQUARE, "{ABF032DC-F212-465A-8D8A-A8A636202403}"},
        {&KV_SOURCE_CONFIG_COMPOSITE_NTSC_SQUARE, "{9C4E38E8-FF64-4066-82D0-88709C0C6853}"},
        {&KV_SOURCE_CONFIG_SVIDEO_NTSC_SQUARE, "{AB467567-92CB-470A-8197-208BF09EAAEC}"},
        {&KV_SOURCE_CONFIG_RGB_NTSC_SQUARE, "{C390C9A9-9A3A-4651-A7EB-C7C8FF64FBE4}"},
        {&KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_NTSC_SQUARE, "{661C6C24-889D-40DA-ABA9-E1527402F350}"},
        {&KV_SOURCE_CONFIG_YPBPR_NTSC_SQUARE, "{1D088D39-5EED-4295-9620-F8FFDC753475}"},
        {&KV_SOURCE_CONFIG_RS170_PAL, "{C6328FB4-5EE7-42F6-B981-F38F3B78E5A0}"},
        {&KV_SOURCE_CONFIG_COMPOSITE_PAL, "{17A7A32C-07AE-4182-8732-476D64490ACD}"},
        {&KV_SOURCE_CONFIG_SVIDEO_PAL, "{829627AB-D4B7-49E2-A39D-AACDED3348AC}"},
        {&KV_SOURCE_CONFIG_RGB_PAL, "{110A2FE6-33D4-4B84-979E-A9F2139B3C25}"},
        {&KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_PAL, "{D37AC35F-8E19-43E5-AB0D-8597AE2ABA69}"},
        {&KV_SOURCE_CONFIG_YPBPR_PAL, "{788B9729-0161-49CD-BACA-F6404D093F77}"},
        {&KV_SOURCE_CONFIG_RS170_PAL_SQUARE, "{99C9A373-37CE-4F8D-A141-9E48B3EB897C}"},
        {&KV_SOURCE_CONFIG_COMPOSITE_PAL_SQUARE, "{7C89F367-79A8-4EAD-B9E5-5AA9608C6B8E}"},
        {&KV_SOURCE_CONFIG_SVIDEO_PAL_SQUARE, "{817130F2-E5DC-479E-8ADD-C156D1E95544}"},
        {&KV_SOURCE_CONFIG_RGB_PAL_SQUARE, "{ABA5FB75-AA3A-44D7-A0AA-D4846D1591B7}"},
        {&KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_PAL_SQUARE, "{67DB0402-B658-4DFA-925D-36AB2E905677}"},
        {&KV_SOURCE_CONFIG_YPBPR_PAL_SQUARE, "{F7F35E81-6ED1-4CB5-90D6-3DB2CAAF7EA6}"},
        {&KV_SOURCE_CONFIG_RS170_STANDARD4, "{DEE6B5D9-9C4A-49A9-8AA3-5981EF03F949}"},
        {&KV_SOURCE_CONFIG_COMPOSITE_STANDARD4, "{65608AD2-630F-4A4C-9A39-C8391700A865}"},
        {&KV_SOURCE_CONFIG_SVIDEO_STANDARD4, "{8C27ED59-D9E5-4D2A-AEAB-5126E4FD94FD}"},
        {&KV_SOURCE_CONFIG_RGB_STANDARD4, "{4B004703-6167-4DD1-A4DE-08B1D5EFE38E}"},
        {&KV_SOURCE_CONFIG_YPBPR_STANDARD4, "{932E402D-8DC3-4F8D-8BCB-A8ADA653FA9B}"},
        {&KV_SOURCE_CONFIG_RS170_STANDARD4_SQUARE, "{FCC7E9D5-0E3C-4649-8EE9-F880EB3DC6A2}"},
        {&KV_SOURCE_CONFIG_COMPOSITE_STANDARD4_SQUARE, "{38945F4B-6AFD-4D53-A21D-565355A26963}"},
        {&KV_SOURCE_CONFIG_SVIDEO_STANDARD4_SQUARE, "{3B0D274D-CF83-49AF-946E-4DB3EF539AA1}"},
        {&KV_SOURCE_CONFIG_RGB_STANDARD4_SQUARE, "{AB38FD9B-3976-492F-84FF-A1AF51EE6135}"},
        {&KV_SOURCE_CONFIG_YPBPR_STANDARD4_SQUARE, "{63FC5460-D055-4A1B-A14C-1A1CD1277A33}"},
        {&KV_SOURCE_CONFIG_RS170_NTSC_10BIT, "{7091D64E-1D67-4625-A011-BC875988349A}"},
        {&KV_SOURCE_CONFIG_COMPOSITE_NTSC_10BIT, "{3DB3FB20-4E80-4232-9566-FC655DF973FD}"},
        {&KV_SOURCE_CONFIG_SVIDEO_NTSC_10BIT, "{FEDB1D43-2B3C-4686-9CA2-807F446F5A63}"},
        {&KV_SOURCE_CONFIG_RGB_NTSC_10BIT, "{7A82152B-12FA-4048-9A4D-8728C4768641}"},
        {&KV_SOURCE_CONFIG_YPBPR_NTSC_10BIT, "{CCE3D847-6690-4077-B6F3-D922ECD0A59A}"},
        {&KV_SOURCE_CONFIG_RS170_NTSC_SQUARE_10BIT, "{F5AAF196-0918-42C2-AB1A-FF383EBD1016}"},
        {&KV_SOURCE_CONFIG_COMPOSITE_NTSC_SQUARE_10BIT, "{7AF13786-C048-44D6-8EBB-E2331499321B}"},
        {&KV_SOURCE_CONFIG_SVIDEO_NTSC_SQUARE_10BIT, "{53D664DB-E2A7-4386-A8F6-A0541CC73F54}"},
        {&KV_SOURCE_CONFIG_RGB_NTSC_SQUARE_10BIT, "{DF740924-DCE8-4591-A1CC-456327992927}"},
        {&KV_SOURCE_CONFIG_YPBPR_NTSC_SQUARE_10BIT, "{E12192B0-584C-40DF-BE24-344C974C22AB}"},
        {&KV_SOURCE_CONFIG_RS170_PAL_10BIT, "{0B4E9D0D-DECB-4634-A405-56110FFF24D2}"},
        {&KV_SOURCE_CONFIG_COMPOSITE_PAL_10BIT, "{86391697-320E-4CB5-9432-EE3EC4AF0A63}"},
        {&KV_SOURCE_CONFIG_SVIDEO_PAL_10BIT, "{A89635D4-7025-4A64-A7A5-C2C4C74A3DF7}"},
        {&KV_SOURCE_CONFIG_RGB_PAL_10BIT, "{98FC7221-B827-4B05-BA15-C0567E72AD07}"},
        {&KV_SOURCE_CONFIG_YPBPR_PAL_10BIT, "{8786F295-1E97-4A5E-AD5A-AB7E32897D37}"},
        {&KV_SOURCE_CONFIG_RS170_PAL_SQUARE_10BIT, "{4C661B25-F541-43B6-B239-95767412468B}"},
        {&KV_SOURCE_CONFIG_COMPOSITE_PAL_SQUARE_10BIT, "{E60449C7-AAA7-4DE8-8BD0-D674E175E037}"},
        {&KV_SOURCE_CONFIG_SVIDEO_PAL_SQUARE_10BIT, "{5683518B-D094-4D1F-976E-EE0E33EBFB15}"},
        {&KV_SOURCE_CONFIG_RGB_PAL_SQUARE_10BIT, "{96105E1F-C025-4FAE-90AA-9E7266CF7B70}"},
        {&KV_SOURCE_CONFIG_YPBPR_PAL_SQUARE_10BIT, "{F8CEAC02-BC6B-406F-BDC6-D932E8A7ADE7}"},
        {&KV_SOURCE_CONFIG_DIGITAL_YPBPR_720X480, "{0E9724E3-2900-42A8-8B96-C648454104E6}"},
        {&KV_SOURCE_CONFIG_DIGITAL_YPBPR_720X576, "{71536191-CCAE-4476-A367-59F6B19059F5}"},
        {&KV_SOURCE_CONFIG_DIGITAL_YPBPR_1280X720, "{3D463023-20A2-4192-BEF1-D01C21E00709}"},
        {&KV_SOURCE_CONFIG_DIGITAL_YPBPR_1920X1080, "{8CA7A0B7-4FFB-43C3-85C0-2D74AF7E5F6F}"},
        {&KV_SOURCE_CONFIG_DIGITAL_YPBPR, "{846397AB-0649-4601-89BE-D00814878D76}"},
        {&KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2, "{C177C941-79CE-4714-842F-882524FFB4C8}"},
        {&KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_FLAGS40, "{920F5889-9188-4F1F-BF3F-E7A2D7B185AD}"},
        {&KV_SOURCE_CONFIG_DIGITAL_RGB, "{24E401D6-951D-41B2-A5AE-D3A14593FF69}"},
        {&KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_STANDARD5, "{E56F3A21-A1AC-4884-B744-AD69E6667EBE}"},
        {&KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_STANDARD5_10BIT, "{BFBE7F7A-20B8-493E-80E6-527052C35F56}"},
    };
    // The table must hold exactly as many entries as names listed, so an added or dropped entry
    // fails here before the per-index comparison.
    auto builtins = BuiltinSourceConfigs();
    ASSERT_EQ(builtins.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i].second);
        EXPECT_EQ(base::GuidText(*names[i].first), names[i].second);
        EXPECT_EQ(builtins[i].id, *names[i].first);
    }
}

// Checks the 64 entries by set size, so a duplicate identifier shrinks the set. The table must
// also hold no entry under KVSOURCECONFIG_CURRENT.
TEST(BuiltinSourceConfigs, AreSixtyFourDistinctIdentifiers) {
    auto builtins = BuiltinSourceConfigs();
    ASSERT_EQ(builtins.size(), 64u);
    std::set<GUID> ids;
    for (const BuiltinSourceConfig &b : builtins) ids.insert(b.id);
    EXPECT_EQ(ids.size(), 64u);
    EXPECT_EQ(ids.count(KVSOURCECONFIG_CURRENT), 0u);
}

// Every field is set to a non-zero value, including the ROI and 0xAB in each reserved byte, so a
// round trip shows exactly which fields are dropped or zeroed. videoStandard is 0xFFFF, and Flags
// has its top bit set.
KvSourceConfig Filled(int32_t configType) {
    KvSourceConfig c{};
    c.configType = configType;
    c.xOffset = 11;
    c.yOffset = 12;
    c.width = 640;
    c.height = 480;
    c.cameraLinkMode = 3;
    c.pixelClock = 40000000;
    c.bayerMode = 2;
    c.cameraControlDirection = 0x0C;
    c.cameraControlDefault = 0x05;
    c.ignoreValidFlags = 0x03;
    c.videoStandard = 0xFFFF;
    c.videoType = 2;
    c.squarePixel = 1;
    c.syncOnGreen = 1;
    c.Flags = 0x80000004;
    c.roiLeft = 1, c.roiTop = 2, c.roiRight = 3, c.roiBottom = 4;
    std::memset(c.reserved, 0xAB, sizeof c.reserved);
    return c;
}

// Types 1 and 2 keep the offsets, video type, standard, square pixel and sync-on-green. Types 0
// and 3 come back with those zeroed. The ROI is kept in the stored record, since roiRight reads 3
// there, but the public record returns ROI and reserved bytes as zero.
TEST(SourceConfigs, PublicRecordRoundTripKeepsAnalogFieldsOnlyForAnalogTypes) {
    for (int32_t type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        const KvSourceConfig given = Filled(type);
        GUID id{};
        ASSERT_EQ(kvCreateSourceConfiguration(&given, &id), 0);

        KvVideoConfig wire = Stored(id);
        bool analog = type == 1 || type == 2;
        // 0xFFFF must be stored as 65535, not sign-extended to -1.
        EXPECT_EQ(wire.videoStandard, analog ? 0xFFFF : 0);  // widened without sign
        EXPECT_EQ(wire.roiRight, 3);
        EXPECT_EQ(wire.depthCode, 0);

        KvSourceConfig back;
        // Filling with 0xCD makes any field the getter leaves unwritten show up in the byte
        // comparison.
        std::memset(&back, 0xCD, sizeof back);
        ASSERT_EQ(kvGetSourceConfiguration(&id, &back), 0);
        KvSourceConfig expected = given;
        if (!analog) {
            expected.xOffset = expected.yOffset = expected.videoType = 0;
            expected.videoStandard = expected.squarePixel = expected.syncOnGreen = 0;
        }
        expected.roiLeft = expected.roiTop = expected.roiRight = expected.roiBottom = 0;
        std::memset(expected.reserved, 0, sizeof expected.reserved);
        EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
        EXPECT_EQ(kvDeleteSourceConfiguration(&id), 0);
    }
}

// Without KVSOURCECONFIGEX_FORMAT the call fails with -1 and leaves the identifier untouched. With
// it, the record is stored as config type 1, standard 2, and the given timing fields copied.
TEST(SourceConfigs, ExtendedRecordNeedsItsFormatAndMakesAnAnalogStandardTwoRecord) {
    KvSourceConfigEx ex{};
    ex.lineTotal = 2200;
    ex.width = 1920, ex.height = 1080, ex.xOffset = 238, ex.yOffset = 21;
    ex.pixelClock = 74250000, ex.videoType = 3, ex.Flags = 4;
    GUID id = kUnknown;
    EXPECT_EQ(kvCreateSourceConfigurationEx(&ex, &id), -1);
    EXPECT_EQ(id, kUnknown);

    ex.format = KVSOURCECONFIGEX_FORMAT;
    ASSERT_EQ(kvCreateSourceConfigurationEx(&ex, &id), 0);
    KvVideoConfig expected{};
    expected.configType = 1, expected.videoStandard = 2, expected.lineTotal = 2200;
    expected.width = 1920, expected.height = 1080, expected.xOffset = 238, expected.yOffset = 21;
    expected.pixelClock = 74250000, expected.videoType = 3, expected.Flags = 4;
    KvVideoConfig wire = Stored(id);
    // Compared against a zero-initialized record, so any field the conversion sets beyond those
    // listed fails the test.
    EXPECT_EQ(std::memcmp(&wire, &expected, sizeof wire), 0);
    EXPECT_EQ(kvDeleteSourceConfiguration(&id), 0);
}

// Null pointers and unknown identifiers all give -1. The 56-word block states its own size, 224
// bytes, in its first word.
TEST(SourceConfigs, UnknownIdentifiersAndNullPointersFail) {
    KvSourceConfig config = Filled(1);
    GUID id{}, pipe{};
    uint32_t block[56] = {sizeof block};
    EXPECT_EQ(kvCreateSourceConfiguration(nullptr, &id), -1);
    EXPECT_EQ(kvCreateSourceConfiguration(&config, nullptr), -1);
    EXPECT_EQ(kvCreateSourceConfigurationEx(nullptr, &id), -1);
    EXPECT_EQ(kvGetSourceConfiguration(&kUnknown, nullptr), -1);
    EXPECT_EQ(kvGetSourceConfiguration(&kUnknown, &config), -1);
    // A failed get still zeroes the output: `config` was filled with type 1 values and must now
    // equal a zero record.
    KvSourceConfig zero{};
    EXPECT_EQ(std::memcmp(&config, &zero, sizeof config), 0);
    EXPECT_EQ(kvDeleteSourceConfiguration(nullptr), -1);
    EXPECT_EQ(kvDeleteSourceConfiguration(&kUnknown), -1);
    EXPECT_EQ(kvGetSourceConfigurationPipe(&kUnknown, 0, &pipe, block), -1);
    EXPECT_EQ(kvSetSourceConfigurationPipe(&kUnknown, 0, &pipe, block), -1);
}

// Adding twice under one identifier keeps both. Find answers with the one added first, and each
// delete removes one entry, earliest first. The third delete finds nothing and returns -1.
TEST(SourceConfigs, DeletingTwiceFailsAndAnEarlierDuplicateAnswersFirst) {
    KvVideoConfig first{}, second{};
    first.width = 100;
    second.width = 200;
    SourceConfigs().Add(kUnknown, first);
    SourceConfigs().Add(kUnknown, second);
    EXPECT_EQ(Stored(kUnknown).width, 100);
    EXPECT_EQ(kvDeleteSourceConfiguration(&kUnknown), 0);
    EXPECT_EQ(Stored(kUnknown).width, 200);
    EXPECT_EQ(kvDeleteSourceConfiguration(&kUnknown), 0);
    EXPECT_EQ(kvDeleteSourceConfiguration(&kUnknown), -1);
}

// A pipe block's first word is its length in bytes: 40 for these ten words. Slot 4 is refused for
// both set and get, and reading a slot never set fails.
TEST(SourceConfigs, PipeSlotsKeepTheirBlockAsLongAsItsLengthSays) {
    KvSourceConfig config = Filled(1);
    GUID id{};
    ASSERT_EQ(kvCreateSourceConfiguration(&config, &id), 0);
    const GUID pipe = base::GuidLiteral("{938B83FD-B24B-4D7D-BD7A-5E7C31B1CBEF}");
    uint32_t block[10] = {40, 1, 2, 3, 4, 5, 6, 7, 8, 9};

    GUID got{};
    uint32_t buffer[56];
    buffer[0] = sizeof buffer;
    EXPECT_EQ(kvGetSourceConfigurationPipe(&id, 1, &got, buffer), -1) << "a slot never set";
    EXPECT_EQ(kvSetSourceConfigurationPipe(&id, 4, &pipe, block), -1);
    ASSERT_EQ(kvSetSourceConfigurationPipe(&id, 1, &pipe, block), 0);

    std::memset(buffer, 0xEE, sizeof buffer);
    // On a get, the first word of the buffer gives its capacity. 36 is below the stored 40 and
    // fails; 40 succeeds and copies exactly 40 bytes.
    buffer[0] = 36;
    EXPECT_EQ(kvGetSourceConfigurationPipe(&id, 1, &got, buffer), -1) << "capacity below the length";
    buffer[0] = 40;
    ASSERT_EQ(kvGetSourceConfigurationPipe(&id, 1, &got, buffer), 0);
    EXPECT_EQ(got, pipe);
    EXPECT_EQ(std::memcmp(buffer, block, sizeof block), 0);
    EXPECT_EQ(buffer[10], 0xEEEEEEEEu) << "nothing beyond the block is written";
    EXPECT_EQ(kvGetSourceConfigurationPipe(&id, 4, &got, buffer), -1);

    // A block claiming 228 bytes, just above the 224-byte buffer used for reads, and one claiming
    // 2 bytes are both refused.
    uint32_t tooLong[57] = {228};
    uint32_t tooShort[1] = {2};
    EXPECT_EQ(kvSetSourceConfigurationPipe(&id, 2, &pipe, tooLong), -1);
    EXPECT_EQ(kvSetSourceConfigurationPipe(&id, 2, &pipe, tooShort), -1);
    EXPECT_EQ(kvDeleteSourceConfiguration(&id), 0);
}

// Four threads each run 200 create, set-pipe, get and delete cycles. The width encodes thread and
// iteration, t * 1000 + i, so a read that returned another thread's record would count as a
// failure.
TEST(SourceConfigs, ApplicationAndServiceThreadsShareTheStore) {
    const GUID pipe = base::GuidLiteral("{938B83FD-B24B-4D7D-BD7A-5E7C31B1CBEF}");
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                KvSourceConfig config = Filled(1);
                config.width = t * 1000 + i;
                GUID id{};
                KvSourceConfig back{};
                uint32_t block[2] = {8, uint32_t(i)};
                bool ok = kvCreateSourceConfiguration(&config, &id) == 0 &&
                          kvSetSourceConfigurationPipe(&id, 0, &pipe, block) == 0 &&
                          kvGetSourceConfiguration(&id, &back) == 0 && back.width == config.width &&
                          kvDeleteSourceConfiguration(&id) == 0;
                failures[t] += ok ? 0 : 1;
            }
        });
    }
    for (auto &thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    // After all deletes every built-in entry must still be found, so deletes removed only the
    // records the threads made.
    for (const BuiltinSourceConfig &b : BuiltinSourceConfigs()) EXPECT_TRUE(SourceConfigs().Find(b.id));
}

// A board that lists its sources, remembers the selection it is given and can refuse it.
class FakeBoard final : public IBaseDevice6 {
public:
    // Returned by EnumSources.
    std::vector<SourceRecord> sources;
    // Each block passed to SetSourceParams.
    std::vector<SourceSelection> selections;
    // The argument of each Capture call, in order.
    std::vector<int32_t> captureCalls;
    // Reported by GetCaptureState; decides whether the selection restarts capture.
    uint32_t capturing = 0;
    // Returned by SetSourceParams, so a test can make the board refuse a selection.
    HRESULT selectResult = S_OK;

    // Every base device interface from the first to the sixth is answered with the same pointer,
    // and each answer adds a reference.
    HRESULT QueryInterface(const GUID &iid, void **object) override {
        for (const GUID *known : {&IID_IUnknown, &IID_IBaseDevice, &IID_IBaseDevice2, &IID_IBaseDevice3,
                                  &IID_IBaseDevice4, &IID_IBaseDevice5, &IID_IBaseDevice6}) {
            if (iid == *known) {
                *object = static_cast<IBaseDevice6 *>(this);
                AddRef();
                return S_OK;
            }
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs; }
    // Never deletes. The count lets the test check at the end that the library released every
    // reference it took.
    uint32_t Release() override { return --refs; }  // the test owns the object
    HRESULT Open(int32_t) override { return S_OK; }
    HRESULT Close() override { return S_OK; }
    HRESULT CreatePipe(const GUID &, IUnknown **) override { return E_NOTIMPL; }
    HRESULT Capture(int32_t enable) override {
        captureCalls.push_back(enable);
        return S_OK;
    }
    HRESULT GetDeviceInfo(KvDeviceInfo *) override { return E_NOTIMPL; }
    HRESULT SetSourceParams(const void *parameters) override {
        selections.push_back(*static_cast<const SourceSelection *>(parameters));
        return selectResult;
    }
    HRESULT SetInputAdjustment(const GUID &, int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT GetInputAdjustment(const GUID &, int32_t, int32_t *) override { return E_NOTIMPL; }
    // Reports the count and copies every listed record into the caller's array.
    HRESULT EnumSources(int32_t *count, SourceRecord *records) override {
        *count = int32_t(sources.size());
        std::copy(sources.begin(), sources.end(), records);
        return S_OK;
    }
    HRESULT OpenEx(const void *, uint32_t) override { return E_NOTIMPL; }
    HRESULT GetHardwareInfo(HardwareRecord *) override { return E_NOTIMPL; }
    HRESULT GetVideoStatus(uint32_t *) override { return E_NOTIMPL; }
    HRESULT UnlockDest(IUnknown *) override { return E_NOTIMPL; }
    HRESULT OpenBoard(int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT OpenKernelInterface(int32_t) override { return E_NOTIMPL; }
    HRESULT CloseKernelInterface() override { return E_NOTIMPL; }
    HRESULT GetKernelInterface(IUnknown **) override { return E_NOTIMPL; }
    HRESULT GetFrameTime(uint64_t *, uint64_t *) override { return E_NOTIMPL; }
    HRESULT AllocFlatBuffer(uint32_t, uint32_t, IUnknown **) override { return E_NOTIMPL; }
    HRESULT AllocPagedBuffer(void *, uint32_t, IUnknown **) override { return E_NOTIMPL; }
    HRESULT AllocPageTable(uint32_t, IPageTable **) override { return E_NOTIMPL; }
    HRESULT GetCaptureState(uint32_t *state) override {
        *state = capturing;
        return S_OK;
    }

    uint32_t refs = 1;
};

// A plain object for a source; only its identity matters.
class SourceObject final : public IUnknown {
public:
    // Reference counting is fixed at 1, so objects on the stack outlive any handle made for them.
    // Only the pointer identifies the source.
    HRESULT QueryInterface(const GUID &, void **object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
};

// Opens the fake through KVDEVICE_WRAP, which needs the record's size set to
// KV_OPEN_EX_RECORD_SIZE. The result is 0 on failure.
KvHandle Wrap(FakeBoard &board) {
    KvOpenExRecord record{};
    record.size = KV_OPEN_EX_RECORD_SIZE;
    record.device = &board;
    return kvOpenDeviceEx(&KVDEVICE_WRAP, &record);
}

// The handle the device's source table issued for `object`.
KvHandle SourceHandleOf(KvHandle device, IUnknown *object) {
    // The device handle's attachment is its source table. Each row's source handle is resolved
    // back to its object and compared by pointer, and 0 means no row matched.
    HandleAttachment *attachment = nullptr;
    if (HandleTable().LookupHandle(device, nullptr, &attachment) != 0) return 0;
    for (const SourceTable::Row &row : dynamic_cast<SourceTable &>(*attachment).Rows()) {
        IUnknown *found = nullptr;
        if (HandleTable().LookupHandle(row.source, &found, nullptr) == 0 && found == object) return row.source;
    }
    return 0;
}

TEST(SetDeviceInput, SelectsThroughTheBoardAndAnswersTheMatchingSourceHandle) {
    const GUID config = KV_SOURCE_CONFIG_SVIDEO_NTSC;
    const GUID other = KV_SOURCE_CONFIG_COMPOSITE_NTSC;
    SourceObject exact, any, channel1;
    FakeBoard board;
    board.capturing = 1;
    // Source 0 has a row with no configuration (`any`) and one with `config` (`exact`); source 1
    // has an unconfigured row. The exact match for source 0 must win even though `any` is listed
    // first.
    board.sources = {{{}, 0, &any, {}}, {config, 0, &exact, {}}, {{}, 1, &channel1, {}}};
    KvHandle device = Wrap(board);
    ASSERT_NE(device, 0u);

    struct Case {
        const GUID *config;
        int source;
        IUnknown *expected;
    } cases[] = {{&config, 0, &exact}, {&other, 0, &any}, {&config, 1, &channel1}, {&other, 2, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        test::DebugCapture debug;
        board.selections.clear();
        board.captureCalls.clear();
        // Resolved before the call, through the table the wrapped device issued.
        KvHandle expected = c.expected ? SourceHandleOf(device, c.expected) : 0;
        EXPECT_EQ(kvSetDeviceInput(device, c.config, c.source, 3), expected);
        ASSERT_EQ(board.selections.size(), 1u);
        EXPECT_EQ(board.selections[0].configuration, *c.config);
        EXPECT_EQ(board.selections[0].source, c.source);
        EXPECT_EQ(board.selections[0].input, 3);
        // The board reports it is capturing, so capture is stopped before the selection and
        // restarted after it.
        EXPECT_EQ(board.captureCalls, (std::vector<int32_t>{0, 1})) << "stopped and restarted";
        char line[64];
        // The handle is logged in eight hex digits, 00000000 when no source matched.
        std::snprintf(line, sizeof line, "Return source handle %08x\n", expected);
        EXPECT_NE(debug.Text().find(line), std::string::npos) << debug.Text();
        EXPECT_NE(debug.Text().find("kvSetDeviceInput " +
                                    [&] {
                                        char h[16];
                                        std::snprintf(h, sizeof h, "%08x ", device);
                                        return std::string(h);
                                    }() +
                                    base::GuidText(*c.config)),
                  std::string::npos);
    }

    // An idle board that refuses the selection gives 0 and an error line. It is stopped once and
    // never restarted.
    board.capturing = 0;
    board.selectResult = E_FAIL;
    board.captureCalls.clear();
    {
        test::DebugCapture debug;
        EXPECT_EQ(kvSetDeviceInput(device, &config, 0, 0), 0u);
        EXPECT_NE(debug.Text().find("kvSetDeviceInput -- error sending command to DSP\n"), std::string::npos);
        EXPECT_EQ(board.captureCalls, (std::vector<int32_t>{0})) << "a board that was idle stays idle";
    }
    // A null configuration gives 0.
    EXPECT_EQ(kvSetDeviceInput(device, nullptr, 0, 0), 0u);
    EXPECT_EQ(kvCloseDevice(device), 0);
    // After closing, the count is back to its initial 1, so every reference the library took was
    // released.
    EXPECT_EQ(board.refs, 1u);
}

// Neither handle 0 nor the system pseudo-device is a board. Both are refused with the invalid
// handle message, and kvSetSourceParams gives -1 for them.
TEST(SetDeviceInput, RefusesHandlesThatAreNoBoard) {
    const GUID config = KV_SOURCE_CONFIG_SVIDEO_NTSC;
    KvHandle system = kvOpenDevice(&KVDEVICE_SYSTEM, 0);
    ASSERT_NE(system, 0u);
    for (KvHandle device : {KvHandle(0), system}) {
        test::DebugCapture debug;
        EXPECT_EQ(kvSetDeviceInput(device, &config, 0, 0), 0u);
        EXPECT_NE(debug.Text().find("kvSetDeviceInput -- Invalid device handle\n"), std::string::npos);
    }
    EXPECT_EQ(kvSetSourceParams(0, &config, 0), -1);
    EXPECT_EQ(kvSetSourceParams(system, &config, 0), -1) << "the pseudo device selects nothing";
    EXPECT_EQ(kvCloseDevice(system), 0);
}

TEST(SetSourceParams, PassesNoSourceNumberAndTheInput) {
    const GUID config = KV_SOURCE_CONFIG_SVIDEO_NTSC;
    FakeBoard board;
    KvHandle device = Wrap(board);
    ASSERT_NE(device, 0u);
    // The board receives the configuration with -1 as both source and input. A null configuration
    // gives -1, and so does a board that refuses the selection.
    EXPECT_EQ(kvSetSourceParams(device, &config, -1), 0);
    ASSERT_EQ(board.selections.size(), 1u);
    EXPECT_EQ(board.selections[0].configuration, config);
    EXPECT_EQ(board.selections[0].source, -1);
    EXPECT_EQ(board.selections[0].input, -1);
    EXPECT_EQ(kvSetSourceParams(device, nullptr, 0), -1);
    board.selectResult = E_FAIL;
    EXPECT_EQ(kvSetSourceParams(device, &config, 0), -1);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

}  // namespace
