// The input table, laid out as the row formula addresses it: type + 8 for PAL + 16 for square
// pixel over 32 rows (the four type-7 places among them unused), then the HD-SDI row, which
// type 7 reaches whatever the standard and sampling.
#include "input_table.h"

#include "identifiers.h"
#include "platform/mutex.h"

#include <korvo_base/guid_text.h>

namespace korvo::viewer {
namespace {

// Each block holds types 0 to 6 and leaves its eighth place, type 7, unused.
constexpr int kRowsPerBlock = 8;
// Four blocks in this order: NTSC CCIR, PAL CCIR, NTSC square pixel, PAL square pixel.
constexpr int kFormulaRows = 32;
// The HD-SDI row comes right after the formula rows, at index 32.
constexpr int kHdSdiRow = kFormulaRows;

// consteval makes every identifier in the table at compile time.
consteval GUID Id(const char *text) { return korvo::base::GuidLiteral(text); }

// Each derived row (type 6) carries its block's YPbPr configuration, so rows 6 and 3 share an
// identifier, and its true flag sends InputConfiguration to the kept derived value instead. The
// empty entries at 7, 15, 23 and 31 are the unused type-7 places.
const InputRow kRows[kFormulaRows + 1] = {
    {0, {139, u"Composite NTSC CCIR"}, Id("{1571D839-1B03-4318-95BF-0689651C087C}"), false},
    {1, {140, u"SVideo NTSC CCIR"}, Id("{5770A53C-FF7E-4D58-BB53-E7CA6DAD262D}"), false},
    {2, {141, u"RGB NTSC CCIR"}, Id("{5A8EE0E9-2667-4DC2-AEDC-63682BB12B91}"), false},
    {3, {142, u"YPbPr NTSC CCIR"}, Id("{515F102B-113B-4443-8EA9-A884D5EE5A7B}"), false},
    {4, {157, u"RS170 NTSC CCIR"}, Id("{F4DAF767-7AE3-41AE-8496-276716FB9735}"), false},
    {5, {1, u"RGB+S NTSC CCIR"}, Id("{8E90BD4D-768B-47BD-91BD-6DC833071E78}"), false},
    {6, {5, u"YPBPR+S NTSC CCIR"}, Id("{515F102B-113B-4443-8EA9-A884D5EE5A7B}"), true},
    {},
    {0, {143, u"Composite PAL CCIR"}, Id("{17A7A32C-07AE-4182-8732-476D64490ACD}"), false},
    {1, {144, u"SVideo PAL CCIR"}, Id("{829627AB-D4B7-49E2-A39D-AACDED3348AC}"), false},
    {2, {145, u"RGB PAL CCIR"}, Id("{110A2FE6-33D4-4B84-979E-A9F2139B3C25}"), false},
    {3, {146, u"YPbPr PAL CCIR"}, Id("{788B9729-0161-49CD-BACA-F6404D093F77}"), false},
    {4, {158, u"RS170 PAL CCIR"}, Id("{C6328FB4-5EE7-42F6-B981-F38F3B78E5A0}"), false},
    {5, {3, u"RGB+S PAL CCIR"}, Id("{D37AC35F-8E19-43E5-AB0D-8597AE2ABA69}"), false},
    {6, {7, u"YPBPR+S PAL CCIR"}, Id("{788B9729-0161-49CD-BACA-F6404D093F77}"), true},
    {},
    {0, {147, u"Composite NTSC SqPix"}, Id("{9C4E38E8-FF64-4066-82D0-88709C0C6853}"), false},
    {1, {148, u"SVideo NTSC SqPix"}, Id("{AB467567-92CB-470A-8197-208BF09EAAEC}"), false},
    {2, {149, u"RGB NTSC SqPix"}, Id("{C390C9A9-9A3A-4651-A7EB-C7C8FF64FBE4}"), false},
    {3, {150, u"YPbPr NTSC SqPix"}, Id("{1D088D39-5EED-4295-9620-F8FFDC753475}"), false},
    {4, {155, u"RS170 NTSC SqPix"}, Id("{ABF032DC-F212-465A-8D8A-A8A636202403}"), false},
    {5, {2, u"RGB+S NTSC SqPix"}, Id("{661C6C24-889D-40DA-ABA9-E1527402F350}"), false},
    {6, {6, u"YPBPR+S NTSC SqPix"}, Id("{1D088D39-5EED-4295-9620-F8FFDC753475}"), true},
    {},
    {0, {151, u"Composite PAL SqPix"}, Id("{7C89F367-79A8-4EAD-B9E5-5AA9608C6B8E}"), false},
    {1, {152, u"SVideo PAL SqPix"}, Id("{817130F2-E5DC-479E-8ADD-C156D1E95544}"), false},
    {2, {153, u"RGB PAL SqPix"}, Id("{ABA5FB75-AA3A-44D7-A0AA-D4846D1591B7}"), false},
    {3, {154, u"YPbPr PAL SqPix"}, Id("{F7F35E81-6ED1-4CB5-90D6-3DB2CAAF7EA6}"), false},
    {4, {156, u"RS170 PAL SqPix"}, Id("{99C9A373-37CE-4F8D-A141-9E48B3EB897C}"), false},
    {5, {4, u"RGB+S PAL SqPix"}, Id("{67DB0402-B658-4DFA-925D-36AB2E905677}"), false},
    {6, {8, u"YPBPR+S PAL SqPix"}, Id("{F7F35E81-6ED1-4CB5-90D6-3DB2CAAF7EA6}"), true},
    {},
    {7, {9, u"HD-SDI"}, Id("{E56F3A21-A1AC-4884-B744-AD69E6667EBE}"), false},
};

// What CAnalogConfig derived, by the position of the YPbPr configuration it came from. Made
// on the GUI thread at start, read wherever an input is selected.
korvo::platform::Mutex derivedLock;
// Indexed like kYPbPrConfigurations; an entry keeps its initial value until KeepDerivedYPbPrSync
// stores one.
GUID derived[4] GUARDED_BY(derivedLock) = {};

}  // namespace

// Type 3 in each block, at rows 3, 11 (3+8), 19 (3+16) and 27 (3+24), in the same order as
// derived.
const GUID kYPbPrConfigurations[4] = {kRows[3].configuration, kRows[11].configuration, kRows[19].configuration,
                                      kRows[27].configuration};

// The standard is checked first, so an HD-SDI record is HD-SDI whatever its video type. For RGB
// and YPbPr, sync on green selects the plain type and its absence selects the +Sync type.
int InputTypeOf(const KvSourceConfig &record) {
    if (record.videoStandard == kVideoStandardHdSdi) return kInputHdSdi;
    switch (record.videoType) {
    case 0: return kInputComposite;
    case 1: return kInputSVideo;
    case 2: return record.syncOnGreen ? kInputRgb : kInputRgbSync;
    case 3: return record.syncOnGreen ? kInputYPbPr : kInputYPbPrSync;
    case 4: return kInputRs170;
    default: return kInputComposite;
    }
}

// Example: YPbPr (3), PAL, square pixel gives 3 + 8 + 16 = 27. Type 7 skips the formula, which
// would otherwise land on an unused place.
const InputRow *FindInputRow(int type, bool ntsc, bool ccir) {
    if (type < kInputComposite || type > kInputHdSdi) return nullptr;
    if (type == kInputHdSdi) return &kRows[kHdSdiRow];
    return &kRows[type + kRowsPerBlock * (ntsc ? 0 : 1) + 2 * kRowsPerBlock * (ccir ? 0 : 1)];
}

// A derived row is found by matching its configuration against the four YPbPr ones. No match gives
// a value-initialised GUID.
GUID InputConfiguration(const InputRow &row) {
    if (!row.derived) return row.configuration;
    korvo::platform::MutexLock guard(derivedLock);
    for (int position = 0; position < 4; ++position)
        if (SameIdentifier(kYPbPrConfigurations[position], row.configuration)) return derived[position];
    return GUID{};
}

// position must be 0 to 3, matching kYPbPrConfigurations.
void KeepDerivedYPbPrSync(int position, const GUID &configuration) {
    korvo::platform::MutexLock guard(derivedLock);
    derived[position] = configuration;
}

}  // namespace korvo::viewer
