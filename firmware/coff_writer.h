// Writes a TI COFF version 2 executable for the TMS320C6000, little-endian: file header,
// optional header with the entry point, section headers, raw data, symbol table and string
// table (names longer than eight characters live there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvo::firmware {

namespace section_flags {
inline constexpr uint32_t kCopy = 0x10;
inline constexpr uint32_t kText = 0x20;
inline constexpr uint32_t kData = 0x40;
inline constexpr uint32_t kBss = 0x80;
}  // namespace section_flags

struct CoffSection {
    std::string name;
    uint32_t address = 0;
    uint32_t flags = 0;
    std::vector<uint8_t> data;  // the raw data; empty for a section that has none
    uint32_t size = 0;          // of a section without raw data
};

struct CoffSymbol {
    std::string name;
    uint32_t value = 0;
    int16_t section = 0;  // 1-based section number; -1 for an absolute value
    uint8_t storageClass = 0;
};

namespace storage_class {
inline constexpr uint8_t kExternal = 2;
inline constexpr uint8_t kStatic = 3;
}  // namespace storage_class

std::vector<uint8_t> WriteCoff(uint32_t entryPoint, const std::vector<CoffSection> &sections,
                               const std::vector<CoffSymbol> &symbols);

}  // namespace korvo::firmware
