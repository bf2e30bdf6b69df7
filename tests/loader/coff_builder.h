// Small TI COFF files for the loader's tests: any version, byte order, target and flags, with
// sections given by name, address, flags and either raw data or a size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvo::test {

inline constexpr uint32_t kDummy = 0x01;
inline constexpr uint32_t kNoLoad = 0x02;
inline constexpr uint32_t kCopy = 0x10;
inline constexpr uint32_t kText = 0x20;
inline constexpr uint32_t kData = 0x40;
inline constexpr uint32_t kBss = 0x80;

struct TestSection {
    std::string name;
    uint32_t address = 0;
    uint32_t flags = kData;
    std::vector<uint8_t> data;  // raw data; none when empty
    uint32_t size = 0;          // of a section without raw data
};

struct CoffSpec {
    uint16_t version = 0x00C2;  // 0x00C0, 0x0099 (version 0), 0x00C1, 0x00C2
    uint16_t target = 0x0099;
    uint16_t flags = 0x0103;     // relocations stripped, executable, little-endian
    bool swapped = false;        // headers written big-endian
    uint16_t optionalSize = 28;  // 28: a real optional header; otherwise that many filler bytes
    uint32_t entryPoint = 0x1000;
    uint32_t symbols = 1;                // the string table follows them
    bool allNamesInStringTable = false;  // also the short ones
    std::vector<TestSection> sections;
};

std::vector<uint8_t> BuildCoff(const CoffSpec &spec);

// Auto-initialisation records as the TI compiler lays them out in .cinit.
struct InitRecord {
    uint32_t address;
    std::vector<uint32_t> words;
};
std::vector<uint8_t> CinitRecords(const std::vector<InitRecord> &records);

// `count` bytes counting up from `first`.
std::vector<uint8_t> Pattern(size_t count, uint8_t first);
std::vector<uint8_t> LittleEndianWords(const std::vector<uint32_t> &words);

}  // namespace korvo::test
