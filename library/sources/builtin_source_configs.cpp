#include "sources/builtin_source_configs.h"

#include <korvo_base/guid_text.h>

#include <vector>

namespace korvo {
namespace {

// An analog group: one size and standard, one row per signal kind. Groups of six rows add
// the separate-sync variant of signal kind 2. Constant data: the store is filled before any
// dynamic initialisation of this file could have run.
struct AnalogGroup {
    int32_t width;
    int32_t height;
    int32_t videoStandard;
    uint16_t squarePixel;
    int32_t depthCode;
    size_t rows;
    GUID ids[6];
};

struct SignalRow {
    int32_t videoType;
    uint16_t syncOnGreen;
};

constexpr SignalRow kSixRows[] = {{4, 1}, {0, 1}, {1, 1}, {2, 1}, {2, 0}, {3, 1}};
constexpr SignalRow kFiveRows[] = {{4, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 1}};

constexpr AnalogGroup kAnalogGroups[] = {
    {720, 480, 0, 0, 8, 6,
     {base::GuidLiteral("{F4DAF767-7AE3-41AE-8496-276716FB9735}"), base::GuidLiteral("{1571D839-1B03-4318-95BF-0689651C087C}"),
      base::GuidLiteral("{5770A53C-FF7E-4D58-BB53-E7CA6DAD262D}"), base::GuidLiteral("{5A8EE0E9-2667-4DC2-AEDC-63682BB12B91}"),
      base::GuidLiteral("{8E90BD4D-768B-47BD-91BD-6DC833071E78}"), base::GuidLiteral("{515F102B-113B-4443-8EA9-A884D5EE5A7B}")}},
    {640, 480, 0, 1, 8, 6,
     {base::GuidLiteral("{ABF032DC-F212-465A-8D8A-A8A636202403}"), base::GuidLiteral("{9C4E38E8-FF64-4066-82D0-88709C0C6853}"),
      base::GuidLiteral("{AB467567-92CB-470A-8197-208BF09EAAEC}"), base::GuidLiteral("{C390C9A9-9A3A-4651-A7EB-C7C8FF64FBE4}"),
      base::GuidLiteral("{661C6C24-889D-40DA-ABA9-E1527402F350}"), base::GuidLiteral("{1D088D39-5EED-4295-9620-F8FFDC753475}")}},
    {720, 576, 1, 0, 8, 6,
     {base::GuidLiteral("{C6328FB4-5EE7-42F6-B981-F38F3B78E5A0}"), base::GuidLiteral("{17A7A32C-07AE-4182-8732-476D64490ACD}"),
      base::GuidLiteral("{829627AB-D4B7-49E2-A39D-AACDED3348AC}"), base::GuidLiteral("{110A2FE6-33D4-4B84-979E-A9F2139B3C25}"),
      base::GuidLiteral("{D37AC35F-8E19-43E5-AB0D-8597AE2ABA69}"), base::GuidLiteral("{788B9729-0161-49CD-BACA-F6404D093F77}")}},
    {768, 576, 1, 1, 8, 6,
     {base::GuidLiteral("{99C9A373-37CE-4F8D-A141-9E48B3EB897C}"), base::GuidLiteral("{7C89F367-79A8-4EAD-B9E5-5AA9608C6B8E}"),
      base::GuidLiteral("{817130F2-E5DC-479E-8ADD-C156D1E95544}"), base::GuidLiteral("{ABA5FB75-AA3A-44D7-A0AA-D4846D1591B7}"),
      base::GuidLiteral("{67DB0402-B658-4DFA-925D-36AB2E905677}"), base::GuidLiteral("{F7F35E81-6ED1-4CB5-90D6-3DB2CAAF7EA6}")}},
    {720, 576, 4, 0, 8, 5,
     {base::GuidLiteral("{DEE6B5D9-9C4A-49A9-8AA3-5981EF03F949}"), base::GuidLiteral("{65608AD2-630F-4A4C-9A39-C8391700A865}"),
      base::GuidLiteral("{8C27ED59-D9E5-4D2A-AEAB-5126E4FD94FD}"), base::GuidLiteral("{4B004703-6167-4DD1-A4DE-08B1D5EFE38E}"),
      base::GuidLiteral("{932E402D-8DC3-4F8D-8BCB-A8ADA653FA9B}")}},
    {768, 576, 4, 1, 8, 5,
     {base::GuidLiteral("{FCC7E9D5-0E3C-4649-8EE9-F880EB3DC6A2}"), base::GuidLiteral("{38945F4B-6AFD-4D53-A21D-565355A26963}"),
      base::GuidLiteral("{3B0D274D-CF83-49AF-946E-4DB3EF539AA1}"), base::GuidLiteral("{AB38FD9B-3976-492F-84FF-A1AF51EE6135}"),
      base::GuidLiteral("{63FC5460-D055-4A1B-A14C-1A1CD1277A33}")}},
    {720, 480, 0, 0, 10, 5,
     {base::GuidLiteral("{7091D64E-1D67-4625-A011-BC875988349A}"), base::GuidLiteral("{3DB3FB20-4E80-4232-9566-FC655DF973FD}"),
      base::GuidLiteral("{FEDB1D43-2B3C-4686-9CA2-807F446F5A63}"), base::GuidLiteral("{7A82152B-12FA-4048-9A4D-8728C4768641}"),
      base::GuidLiteral("{CCE3D847-6690-4077-B6F3-D922ECD0A59A}")}},
    {640, 480, 0, 1, 10, 5,
     {base::GuidLiteral("{F5AAF196-0918-42C2-AB1A-FF383EBD1016}"), base::GuidLiteral("{7AF13786-C048-44D6-8EBB-E2331499321B}"),
      base::GuidLiteral("{53D664DB-E2A7-4386-A8F6-A0541CC73F54}"), base::GuidLiteral("{DF740924-DCE8-4591-A1CC-456327992927}"),
      base::GuidLiteral("{E12192B0-584C-40DF-BE24-344C974C22AB}")}},
    {720, 576, 1, 0, 10, 5,
     {base::GuidLiteral("{0B4E9D0D-DECB-4634-A405-56110FFF24D2}"), base::GuidLiteral("{86391697-320E-4CB5-9432-EE3EC4AF0A63}"),
      base::GuidLiteral("{A89635D4-7025-4A64-A7A5-C2C4C74A3DF7}"), base::GuidLiteral("{98FC7221-B827-4B05-BA15-C0567E72AD07}"),
      base::GuidLiteral("{8786F295-1E97-4A5E-AD5A-AB7E32897D37}")}},
    {768, 576, 1, 1, 10, 5,
     {base::GuidLiteral("{4C661B25-F541-43B6-B239-95767412468B}"), base::GuidLiteral("{E60449C7-AAA7-4DE8-8BD0-D674E175E037}"),
      base::GuidLiteral("{5683518B-D094-4D1F-976E-EE0E33EBFB15}"), base::GuidLiteral("{96105E1F-C025-4FAE-90AA-9E7266CF7B70}"),
      base::GuidLiteral("{F8CEAC02-BC6B-406F-BDC6-D932E8A7ADE7}")}},
};

void AddAnalogGroup(const AnalogGroup &group, std::vector<BuiltinSourceConfig> &out) {
    std::span<const SignalRow> rows = group.rows == 6 ? std::span<const SignalRow>(kSixRows) : kFiveRows;
    for (size_t i = 0; i < rows.size(); ++i) {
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
        out.push_back({group.ids[i], video});
    }
}

// The digital entries: each is written as its difference from the one before.
void AddDigitalEntries(std::vector<BuiltinSourceConfig> &out) {
    KvVideoConfig video{};
    video.configType = 1;
    video.videoStandard = 2;
    video.videoType = 3;
    auto add = [&](const GUID &id) { out.push_back({id, video}); };

    video.width = 720, video.height = 480;
    add(base::GuidLiteral("{0E9724E3-2900-42A8-8B96-C648454104E6}"));
    video.height = 576;
    add(base::GuidLiteral("{71536191-CCAE-4476-A367-59F6B19059F5}"));
    video.width = 1280, video.height = 720, video.xOffset = 304, video.yOffset = 26;
    video.pixelClock = 74250000, video.lineTotal = 1650;
    add(base::GuidLiteral("{3D463023-20A2-4192-BEF1-D01C21E00709}"));
    video.width = 1920, video.height = 1080, video.xOffset = 238, video.yOffset = 21;
    video.lineTotal = 2200, video.Flags = 4;
    add(base::GuidLiteral("{8CA7A0B7-4FFB-43C3-85C0-2D74AF7E5F6F}"));
    video.width = -1, video.height = -1, video.Flags = 0;
    add(base::GuidLiteral("{846397AB-0649-4601-89BE-D00814878D76}"));
    video.configType = 2, video.videoType = 2;
    add(base::GuidLiteral("{C177C941-79CE-4714-842F-882524FFB4C8}"));
    video.Flags = 0x40;
    add(base::GuidLiteral("{920F5889-9188-4F1F-BF3F-E7A2D7B185AD}"));
    video.configType = 1, video.Flags = 0;
    add(base::GuidLiteral("{24E401D6-951D-41B2-A5AE-D3A14593FF69}"));
    video.configType = 2, video.videoStandard = 5;
    add(base::GuidLiteral("{E56F3A21-A1AC-4884-B744-AD69E6667EBE}"));
    video.depthCode = 10;
    add(base::GuidLiteral("{BFBE7F7A-20B8-493E-80E6-527052C35F56}"));
}

}  // namespace

std::span<const BuiltinSourceConfig> BuiltinSourceConfigs() {
    static const std::vector<BuiltinSourceConfig> entries = [] {
        std::vector<BuiltinSourceConfig> out;
        for (const AnalogGroup &group : kAnalogGroups) AddAnalogGroup(group, out);
        AddDigitalEntries(out);
        return out;
    }();
    return entries;
}

}  // namespace korvo
