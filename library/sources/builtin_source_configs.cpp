/*
 * Builds the built-in source configurations once and hands out the same table on every call. Each
 * analog group expands into five or six records that share its size, standard, square-pixel flag
 * and depth and differ only in signal kind and sync on green. A run of digital records follows.
 * Ten groups give 4×6 + 6×5 = 54 analog records, and the digital run adds 10, making 64 in all.
 */
#include "sources/builtin_source_configs.h"

#include <vector>

namespace korvo {
namespace {

// An analog group: one size and standard, one row per signal kind. Groups of six rows add
// the separate-sync variant of signal kind 2. Constant data, the identifiers by address: the
// store is filled before any dynamic initialisation of this file could have run.
struct AnalogGroup {
    int32_t width;
    int32_t height;
    int32_t videoStandard;
    uint16_t squarePixel;
    int32_t depthCode;
    // 6 picks kSixRows and any other value picks kFiveRows; ids must list the identifiers in that
    // table's row order.
    size_t rows;
    // In five-row groups the sixth pointer stays null and is never read.
    const GUID *ids[6];
};

struct SignalRow {
    int32_t videoType;
    uint16_t syncOnGreen;
};

// Row 4, {2, 0}, is signal kind 2 without sync on green; it lines up with the separate-sync
// identifier in each six-row group.
constexpr SignalRow kSixRows[] = {{4, 1}, {0, 1}, {1, 1}, {2, 1}, {2, 0}, {3, 1}};
constexpr SignalRow kFiveRows[] = {{4, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 1}};

// Group order is record order: the first six records come from the first group, the next six from
// the second.
constexpr AnalogGroup kAnalogGroups[] = {
    {720,
     480,
     0,
     0,
     8,
     6,
     {&KV_SOURCE_CONFIG_RS170_NTSC, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, &KV_SOURCE_CONFIG_SVIDEO_NTSC,
      &KV_SOURCE_CONFIG_RGB_NTSC, &KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_NTSC, &KV_SOURCE_CONFIG_YPBPR_NTSC}},
    {640,
     480,
     0,
     1,
     8,
     6,
     {&KV_SOURCE_CONFIG_RS170_NTSC_SQUARE, &KV_SOURCE_CONFIG_COMPOSITE_NTSC_SQUARE,
      &KV_SOURCE_CONFIG_SVIDEO_NTSC_SQUARE, &KV_SOURCE_CONFIG_RGB_NTSC_SQUARE,
      &KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_NTSC_SQUARE, &KV_SOURCE_CONFIG_YPBPR_NTSC_SQUARE}},
    {720,
     576,
     1,
     0,
     8,
     6,
     {&KV_SOURCE_CONFIG_RS170_PAL, &KV_SOURCE_CONFIG_COMPOSITE_PAL, &KV_SOURCE_CONFIG_SVIDEO_PAL,
      &KV_SOURCE_CONFIG_RGB_PAL, &KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_PAL, &KV_SOURCE_CONFIG_YPBPR_PAL}},
    {768,
     576,
     1,
     1,
     8,
     6,
     {&KV_SOURCE_CONFIG_RS170_PAL_SQUARE, &KV_SOURCE_CONFIG_COMPOSITE_PAL_SQUARE, &KV_SOURCE_CONFIG_SVIDEO_PAL_SQUARE,
      &KV_SOURCE_CONFIG_RGB_PAL_SQUARE, &KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_PAL_SQUARE,
      &KV_SOURCE_CONFIG_YPBPR_PAL_SQUARE}},
    {720,
     576,
     4,
     0,
     8,
     5,
     {&KV_SOURCE_CONFIG_RS170_STANDARD4, &KV_SOURCE_CONFIG_COMPOSITE_STANDARD4, &KV_SOURCE_CONFIG_SVIDEO_STANDARD4,
      &KV_SOURCE_CONFIG_RGB_STANDARD4, &KV_SOURCE_CONFIG_YPBPR_STANDARD4}},
    {768,
     576,
     4,
     1,
     8,
     5,
     {&KV_SOURCE_CONFIG_RS170_STANDARD4_SQUARE, &KV_SOURCE_CONFIG_COMPOSITE_STANDARD4_SQUARE,
      &KV_SOURCE_CONFIG_SVIDEO_STANDARD4_SQUARE, &KV_SOURCE_CONFIG_RGB_STANDARD4_SQUARE,
      &KV_SOURCE_CONFIG_YPBPR_STANDARD4_SQUARE}},
    {720,
     480,
     0,
     0,
     10,
     5,
     {&KV_SOURCE_CONFIG_RS170_NTSC_10BIT, &KV_SOURCE_CONFIG_COMPOSITE_NTSC_10BIT, &KV_SOURCE_CONFIG_SVIDEO_NTSC_10BIT,
      &KV_SOURCE_CONFIG_RGB_NTSC_10BIT, &KV_SOURCE_CONFIG_YPBPR_NTSC_10BIT}},
    {640,
     480,
     0,
     1,
     10,
     5,
     {&KV_SOURCE_CONFIG_RS170_NTSC_SQUARE_10BIT, &KV_SOURCE_CONFIG_COMPOSITE_NTSC_SQUARE_10BIT,
      &KV_SOURCE_CONFIG_SVIDEO_NTSC_SQUARE_10BIT, &KV_SOURCE_CONFIG_RGB_NTSC_SQUARE_10BIT,
      &KV_SOURCE_CONFIG_YPBPR_NTSC_SQUARE_10BIT}},
    {720,
     576,
     1,
     0,
     10,
     5,
     {&KV_SOURCE_CONFIG_RS170_PAL_10BIT, &KV_SOURCE_CONFIG_COMPOSITE_PAL_10BIT, &KV_SOURCE_CONFIG_SVIDEO_PAL_10BIT,
      &KV_SOURCE_CONFIG_RGB_PAL_10BIT, &KV_SOURCE_CONFIG_YPBPR_PAL_10BIT}},
    {768,
     576,
     1,
     1,
     10,
     5,
     {&KV_SOURCE_CONFIG_RS170_PAL_SQUARE_10BIT, &KV_SOURCE_CONFIG_COMPOSITE_PAL_SQUARE_10BIT,
      &KV_SOURCE_CONFIG_SVIDEO_PAL_SQUARE_10BIT, &KV_SOURCE_CONFIG_RGB_PAL_SQUARE_10BIT,
      &KV_SOURCE_CONFIG_YPBPR_PAL_SQUARE_10BIT}},
};

void AddAnalogGroup(const AnalogGroup &group, std::vector<BuiltinSourceConfig> &out) {
    std::span<const SignalRow> rows = group.rows == 6 ? std::span<const SignalRow>(kSixRows) : kFiveRows;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Value-initialisation leaves every field not set below at zero, e.g. xOffset and
        // pixelClock.
        KvVideoConfig video{};
        video.configType = 1;
        video.width = group.width;
        video.height = group.height;
        video.yOffset = 22;
        video.cameraControlDirection = 15;
        video.cameraControlDefault = 15;
        video.videoStandard = group.videoStandard;
        video.squarePixel = group.squarePixel;
        video.depthCode = group.depthCode;
        video.videoType = rows[i].videoType;
        video.syncOnGreen = rows[i].syncOnGreen;
        // ids[i] pairs with rows[i] by position only, so swapping a row or an identifier pairs the
        // wrong signal kind with a name.
        out.push_back({*group.ids[i], video});
    }
}

// The digital entries: each is written as its difference from the one before.
void AddDigitalEntries(std::vector<BuiltinSourceConfig> &out) {
    // One record is edited in place and copied at each add, so every field not reset carries over.
    // For example, the 1920x1080 record keeps the 74250000 pixel clock set for 1280x720, and the
    // -1 by -1 record keeps xOffset 238, yOffset 21 and lineTotal 2200. Moving or inserting a line
    // changes every record after it.
    KvVideoConfig video{};
    video.configType = 1;
    video.videoStandard = 2;
    video.videoType = 3;
    // The lambda captures video by reference, so each push copies its state at that moment.
    auto add = [&](const GUID &id) { out.push_back({id, video}); };

    video.width = 720, video.height = 480;
    add(KV_SOURCE_CONFIG_DIGITAL_YPBPR_720X480);
    video.height = 576;
    add(KV_SOURCE_CONFIG_DIGITAL_YPBPR_720X576);
    video.width = 1280, video.height = 720, video.xOffset = 304, video.yOffset = 26;
    video.pixelClock = 74250000, video.lineTotal = 1650;
    add(KV_SOURCE_CONFIG_DIGITAL_YPBPR_1280X720);
    video.width = 1920, video.height = 1080, video.xOffset = 238, video.yOffset = 21;
    video.lineTotal = 2200, video.Flags = 4;
    add(KV_SOURCE_CONFIG_DIGITAL_YPBPR_1920X1080);
    video.width = -1, video.height = -1, video.Flags = 0;
    add(KV_SOURCE_CONFIG_DIGITAL_YPBPR);
    video.configType = 2, video.videoType = 2;
    add(KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2);
    video.Flags = 0x40;
    add(KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_FLAGS40);
    // configType returns to 1 and Flags to 0, but videoType stays 2 from the line above.
    video.configType = 1, video.Flags = 0;
    add(KV_SOURCE_CONFIG_DIGITAL_RGB);
    video.configType = 2, video.videoStandard = 5;
    add(KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_STANDARD5);
    video.depthCode = 10;
    // The last record has configType 2, standard 5, videoType 2 and depth 10, and is still -1 by
    // -1.
    add(KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_STANDARD5_10BIT);
}

}  // namespace

std::span<const BuiltinSourceConfig> BuiltinSourceConfigs() {
    // Built on the first call; the language runs this initialisation once even with concurrent
    // callers, and the span views the static vector, so it stays valid until the program ends.
    static const std::vector<BuiltinSourceConfig> entries = [] {
        std::vector<BuiltinSourceConfig> out;
        // Analog records come first, then digital; the store receives them in this order.
        for (const AnalogGroup &group : kAnalogGroups) AddAnalogGroup(group, out);
        AddDigitalEntries(out);
        return out;
    }();
    return entries;
}

}  // namespace korvo
