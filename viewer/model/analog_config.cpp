// What the Alder's stored selection means: the settings it is kept under and how a source
// configuration record maps back onto the analog page's input kinds.
#include "analog_config.h"

#include "input_table.h"
#include "integer_text.h"

namespace korvo::viewer {
namespace {

// The connector number is stored as integer text; a missing value reads as "0".
constexpr const char16_t *kInputKey = u"kvDefaultAnalogConfigInput";
constexpr const char16_t *kConfigNameKey = u"kvDefaultAnalogConfig";

}  // namespace

// Four times, once per position: the YPbPr configuration's record is read, its syncOnGreen
// cleared, a new configuration created from it, and that one is kept at the same position.
CAnalogConfig::CAnalogConfig() {
    for (int position = 0; position < 4; ++position) {
        KvSourceConfig record{};
        kvGetSourceConfiguration(&kYPbPrConfigurations[position], &record);
        record.syncOnGreen = 0;
        GUID derived{};
        kvCreateSourceConfiguration(&record, &derived);
        KeepDerivedYPbPrSync(position, derived);
    }
}

// The fields are reset first, so any step that fails leaves NTSC, CCIR, composite and the defaults
// read so far; every path returns 0. The connector index is read even when the configuration
// lookup fails.
int CAnalogConfig::Load(KvHandle config) {
    ntsc_ = true;
    ccir_ = true;
    inputType_ = kInputComposite;
    inputIndex_ = 0;
    char16_t text[kValueCapacity] = {};
    if (GetValue(kInputKey, text, kValueCapacity, u"0") == KV_S_OK) inputIndex_ = ParseIntegerText(text);
    if (GetValue(kConfigNameKey, text, kValueCapacity, kDefaultConfigName) != KV_S_OK) return 0;
    GUID configuration{};
    if (kvFindCameraConfigW(config, text, &configuration) != 0) return 0;
    KvSourceConfig record{};
    if (kvGetSourceConfiguration(&configuration, &record) != 0) return 0;
    // Any standard other than PAL counts as NTSC; a squarePixel of 0 means CCIR sampling.
    ntsc_ = record.videoStandard != kVideoStandardPal;
    ccir_ = record.squarePixel == 0;
    inputType_ = InputTypeOf(record);
    return 0;
}

// Each null pointer is skipped; the source is always 0.
void CAnalogConfig::GetDefaultSelection(GUID *configuration, int *source, int *input) {
    if (configuration) FindConfiguration(kDefaultConfigName, configuration);
    if (source) *source = 0;
    if (input) *input = GetIntegerValue(kInputKey, 0);
}

// The source is the Alder's only one and is not stored.
HRESULT CAnalogConfig::StoreDefaultSelection(const GUID &configuration, int, int input) {
    HRESULT added = AddConfiguration(kDefaultConfigName, configuration);
    HRESULT set = SetIntegerValue(kInputKey, input);
    // The input is written even when adding the configuration fails, but that failure is the one
    // returned.
    return added == KV_S_OK ? set : added;
}

// Only input 0 has a name; -1 also when no row matches the loaded type, standard and sampling.
int CAnalogConfig::InputName(int which, char16_t *buffer, int capacity) {
    const InputRow *row = FindInputRow(inputType_, ntsc_, ccir_);
    if (which != 0 || !row) return -1;
    return CopyName(row->name.text, buffer, capacity);
}

}  // namespace korvo::viewer
