// The Cedar's choice is kept as two integers rather than a camera configuration: its channels
// take composite input only, so the standard alone names the configuration.
#include "cedar_config.h"

#include "identifiers.h"
#include "integer_text.h"

namespace korvo::viewer {
namespace {

constexpr const char16_t *kStandardKey = u"kvCedarStandard";
constexpr const char16_t *kSourceKey = u"kvCedarSource";

}  // namespace

int CCedarConfig::Load(KvHandle) {
    char16_t text[kValueCapacity] = {};
    if (GetValue(kStandardKey, text, kValueCapacity, u"1") != KV_S_OK) return -1;
    standard_ = ParseIntegerText(text);
    return 0;
}

void CCedarConfig::GetDefaultSelection(GUID *configuration, int *source, int *input) {
    if (configuration)
        *configuration =
            GetIntegerValue(kStandardKey, 1) != 0 ? KV_SOURCE_CONFIG_COMPOSITE_NTSC : KV_SOURCE_CONFIG_COMPOSITE_PAL;
    if (source) *source = GetIntegerValue(kSourceKey, 0);
    if (input) *input = 0;
}

// A Cedar channel has one input, so the input is not stored.
HRESULT CCedarConfig::StoreDefaultSelection(const GUID &configuration, int source, int) {
    HRESULT standard =
        SetIntegerValue(kStandardKey, SameIdentifier(configuration, KV_SOURCE_CONFIG_COMPOSITE_PAL) ? 0 : 1);
    HRESULT stored = SetIntegerValue(kSourceKey, source);
    return standard == KV_S_OK ? stored : standard;
}

int CCedarConfig::InputName(int which, char16_t *buffer, int capacity) {
    if (which != 0) return -1;
    return CopyName(u"Cedar Input", buffer, capacity);
}

}  // namespace korvo::viewer
