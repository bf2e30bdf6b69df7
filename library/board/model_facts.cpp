// A board's model facts: its names and inputs from the model table, and the device type
// GUIDs, which are the library's own, by model code.
#include "board/dm642.h"

namespace korvo {

const GUID &DeviceTypeOfModel(int32_t modelCode) {
    static constexpr GUID kNone{};
    switch (modelCode) {
    case wire::kModelAlder: return KVDEVICE_ALDER;
    case wire::kModelBirch: return KVDEVICE_BIRCH;
    case wire::kModelCedar: return KVDEVICE_CEDAR;
    case wire::kModelBirchHd: return KVDEVICE_BIRCHHD;
    default: return kNone;
    }
}

const wire::ModelFacts &CDM642::Facts() const { return *wire::FindModel(uint32_t(GetModelCode())); }

const wire::VariantFacts &CDM642::Variant() const { return wire::FindVariant(Facts(), boardVariant_); }

const char16_t *CDM642::ModelName() const { return Facts().name; }

const char16_t *CDM642::DumpSuffix() const { return Facts().dumpSuffix; }

uint32_t CDM642::InputCount() const {
    const uint32_t inputs = Variant().inputs;
    return inputs ? inputs : Facts().inputs;
}

}  // namespace korvo
