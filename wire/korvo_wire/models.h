// The board models and what sets them apart: each model's code (EEPROM word 5), the names it
// goes by, its inputs and channels, and per variant the external memory set-up and the FPGA
// and auxiliary images it takes. The library's board models and the emulator read these facts
// here; the device type GUIDs stay with the library, keyed by model code.
#pragma once

#include <korvo_wire/firmware.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace korvo::wire {

// Model codes, as EEPROM word 5 holds them.
inline constexpr uint16_t kModelAlder = 1;
inline constexpr uint16_t kModelBirch = 2;
inline constexpr uint16_t kModelCedar = 3;
inline constexpr uint16_t kModelBirchHd = 4;

// The CE2 and CE3 space values of the DSP's external memory interface.
struct MemorySpaces {
    uint32_t ce2;
    uint32_t ce3;
    bool writeCe3;  // false: CE3 keeps what it has
};
inline constexpr MemorySpaces kUsualSpaces = {0x22A2CA02, 0x73A28E01, true};

// An auxiliary image and the slot the DSP program keeps it in.
struct AuxiliaryImage {
    int resource;  // 0: none
    uint32_t slot;
};

// The variant of the row that stands for every variant not listed before it.
inline constexpr uint32_t kOtherVariants = 0xFFFFFFFF;

struct VariantFacts {
    uint32_t variant;
    uint32_t inputs = 0;        // 0: the model's
    uint32_t memoryConfig = 0;  // which external memory interface set-up, 0 to 3
    MemorySpaces spaces = kUsualSpaces;
    int fpga[2] = {};                  // programmed joined end to end, in one piece; 0: none
    AuxiliaryImage auxiliary[2] = {};  // written in this order
};

struct ModelFacts {
    uint16_t code;
    std::string_view key;        // the emulator's and kvcapture's word for it
    const char16_t *name;        // as enumeration reports it
    const char16_t *dumpSuffix;  // appended to the debug dump's path
    uint32_t inputs;
    uint32_t channels;                       // captured at once
    bool analog;                             // takes analog video (composite, S-Video, RGB, YPbPr)
    std::span<const VariantFacts> variants;  // each list ends with the kOtherVariants row
};

inline constexpr VariantFacts kAlderVariants[] = {
    {.variant = 2, .memoryConfig = 2, .spaces = {0x73A0CA03, 0x21A28622, true}, .fpga = {kAlderVariant2Image}},
    {.variant = 3, .memoryConfig = 3},
    {.variant = 4,
     .memoryConfig = 2,
     .spaces = {0x21A28622, 0, false},
     .fpga = {kVariant4Image},
     .auxiliary = {{kVariant4Image, 1}, {kAlderVariant4AuxImage, 0}}},
    {.variant = kOtherVariants},
};

inline constexpr VariantFacts kBirchVariants[] = {
    {.variant = 2, .memoryConfig = 1},
    {.variant = 3, .fpga = {kBirchVariant3Image}},
    {.variant = 4, .memoryConfig = 2, .fpga = {kBirchImage, kBirchSecondPartImage}},
    // The dual-camera board.
    {.variant = 5, .inputs = 2, .memoryConfig = 2, .fpga = {kBirchImage, kBirchSecondPartImage}},
    {.variant = kOtherVariants},
};

inline constexpr VariantFacts kCedarVariants[] = {
    {.variant = 1, .memoryConfig = 1},
    {.variant = 2, .memoryConfig = 2},
    {.variant = 3, .memoryConfig = 2},
    {.variant = kOtherVariants},
};

inline constexpr VariantFacts kBirchHdVariants[] = {
    {.variant = 1,
     .memoryConfig = 2,
     .fpga = {kBirchHdImage},
     .auxiliary = {{kBirchHdImage, 0}, {kBirchHdAuxImage, 1}}},
    {.variant = 2,
     .memoryConfig = 2,
     .fpga = {kBirchHdImage},
     .auxiliary = {{kBirchHdImage, 0}, {kBirchHdAuxImage, 1}}},
    {.variant = 3,
     .memoryConfig = 2,
     .spaces = {0x21A28622, 0x11318F23, true},
     .fpga = {kBirchHdVariant3Image},
     .auxiliary = {{kBirchHdVariant3Image, 0}, {kBirchHdVariant3AuxImage, 3}}},
    {.variant = 4, .memoryConfig = 2, .fpga = {kVariant4Image}},
    {.variant = kOtherVariants, .memoryConfig = 2, .fpga = {kBirchHdImage}},
};

// In the order the library enumerates them.
inline constexpr ModelFacts kModels[] = {
    {kModelAlder, "alder", u"Alder", u".Alder", 1, 1, true, kAlderVariants},
    {kModelBirch, "birch", u"Birch", u".Birch", 1, 1, false, kBirchVariants},
    {kModelCedar, "cedar", u"Cedar", u".Cedar", 4, 4, true, kCedarVariants},
    {kModelBirchHd, "birchhd", u"Birch HD", u".BirchHD", 2, 1, false, kBirchHdVariants},
};

static_assert(
    [] {
        for (const ModelFacts &model : kModels)
            if (model.variants.empty() || model.variants.back().variant != kOtherVariants) return false;
        return true;
    }(),
    "every model's variant list ends with the row for the other variants");

// The model with this code, or null.
constexpr const ModelFacts *FindModel(uint32_t code) {
    for (const ModelFacts &model : kModels)
        if (model.code == code) return &model;
    return nullptr;
}

// The first row that names the variant, else the row for the other variants.
constexpr const VariantFacts &FindVariant(const ModelFacts &model, uint32_t variant) {
    for (const VariantFacts &row : model.variants)
        if (row.variant == variant) return row;
    return model.variants.back();
}

}  // namespace korvo::wire
