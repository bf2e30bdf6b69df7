/*
 * Tests LoadCoffImage against files built by BuildCoff. Each case checks the returned HRESULT,
 * every upload the writer receives as an address and length, bytes read back from the fake DSP
 * memory, and the exact debug text. The cases expect two staging images, internal memory from 0
 * and external memory from 0x80000000, each uploaded from its start to its highest written byte,
 * internal first. Every load runs in its own process, because staging images keep their contents
 * from one load to the next.
 */
#include "driver/coff_loader.h"

#include "coff_builder.h"
#include "debug_capture.h"
#include "dsp_memory.h"
#include "own_process.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

// This is the debug text after a successful load with the default entry point. kError is what
// every failing case expects instead.
constexpr char kEntry1000[] = "Entry point is 1000\n";
constexpr char kError[] = "\n>> error loading file\n";

struct Upload {
    uint32_t address;
    uint32_t length;
    bool operator==(const Upload &) const = default;
};

// Lets gtest print Upload values in hex in failure messages, matching how the cases write
// addresses.
void PrintTo(const Upload &upload, std::ostream *out) {
    *out << std::hex << "{0x" << upload.address << ", 0x" << upload.length << "}";
}

struct Contents {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

// One load: the file, the expected result, the uploads in order, the byte ranges to read back
// afterwards, and the whole debug text.
struct LoadCase {
    std::string what;
    std::vector<uint8_t> file;
    HRESULT result;
    std::vector<Upload> uploads;
    std::vector<Contents> contents;
    std::string debug;
};

// Drops the last `bytes` bytes. `bytes` must not exceed the file's size.
std::vector<uint8_t> Cut(std::vector<uint8_t> file, size_t bytes) {
    file.resize(file.size() - bytes);
    return file;
}

// The file with the string-table offset of its first section's name replaced (version 2 layout
// with an optional header).
std::vector<uint8_t> WithNameOffset(std::vector<uint8_t> file, uint32_t offset) {
    // The offset skips the 22-byte version 2 file header, the 28-byte optional header and the name
    // field's zero word. It writes the offset little-endian, so it only fits unswapped files.
    for (int i = 0; i < 4; ++i) file[22 + 28 + 4 + i] = static_cast<uint8_t>(offset >> (8 * i));
    return file;
}

std::vector<uint8_t> Zeros(size_t count) { return std::vector<uint8_t>(count, 0); }

// Each word is the previous one plus 0x01010101, so from 0x03020100 the little-endian bytes run 00
// 01 02 03, 01 02 03 04 and onward.
std::vector<uint32_t> Words(size_t count, uint32_t first) {
    std::vector<uint32_t> words(count);
    for (size_t i = 0; i < count; ++i) words[i] = first + static_cast<uint32_t>(i) * 0x01010101;
    return words;
}

void RunCase(const LoadCase &c) {
    // A fresh process keeps images left by an earlier case from widening this case's uploads.
    InOwnProcess([&] {
        SCOPED_TRACE(c.what);
        DebugCapture debug;
        FakeDspMemory memory;
        EXPECT_EQ(LoadCoffImage(c.file, memory.Writer()), c.result);
        std::vector<Upload> uploads;
        for (const auto &write : memory.Writes())
            uploads.push_back({write.address, static_cast<uint32_t>(write.bytes.size())});
        EXPECT_EQ(uploads, c.uploads);
        for (const Contents &expected : c.contents)
            EXPECT_EQ(memory.Read(expected.address, expected.bytes.size()), expected.bytes)
                << "at " << std::hex << expected.address;
        EXPECT_EQ(debug.Text(), c.debug);
    });
}

// One code section and one debug section (copy flag, raw data, at address 0) in a file of the
// given version.
CoffSpec Program(uint16_t version, uint16_t target = 0x0099) {
    CoffSpec spec;
    spec.version = version;
    spec.target = target;
    // .debug is a copy section and is never loaded. So address 0 reads back as zeros, and the
    // internal upload runs from 0 to the end of .text at 0x1010.
    spec.sections = {{".text", 0x1000, kText, Pattern(16, 0x10)}, {".debug", 0, kCopy, Pattern(16, 0xD0)}};
    return spec;
}

const std::vector<Contents> kProgramContents = {{0x1000, Pattern(16, 0x10)}, {0, Zeros(16)}};

CoffSpec Swapped(CoffSpec spec, uint16_t flags) {
    spec.swapped = true;
    spec.flags = flags;
    return spec;
}

TEST(CoffLoaderTest, AcceptsVersionsTargetsAndByteOrders) {
    // Version 0 files carry no target field. A version 1 or 2 file for target 0x0098, or version
    // 0x00C3, fails with kError and uploads nothing.
    const std::vector<LoadCase> cases = {
        {"version 2", BuildCoff(Program(0x00C2)), 0, {{0, 0x1010}}, kProgramContents, kEntry1000},
        {"version 1", BuildCoff(Program(0x00C1)), 0, {{0, 0x1010}}, kProgramContents, kEntry1000},
        {"version 0", BuildCoff(Program(0x00C0)), 0, {{0, 0x1010}}, kProgramContents, kEntry1000},
        {"version 0 led by the target magic",
         BuildCoff(Program(0x0099)),
         0,
         {{0, 0x1010}},
         kProgramContents,
         kEntry1000},
        {"version 2 for another target", BuildCoff(Program(0x00C2, 0x0098)), -1, {}, {}, kError},
        {"version 1 for another target", BuildCoff(Program(0x00C1, 0x0098)), -1, {}, {}, kError},
        {"unknown version", BuildCoff(Program(0x00C3)), -1, {}, {}, kError},
        {"byte-swapped headers, little-endian target",
         BuildCoff(Swapped(Program(0x00C2), 0x0103)),
         0,
         {{0, 0x1010}},
         kProgramContents,
         kEntry1000},
        {"byte-swapped version 0 headers",
         BuildCoff(Swapped(Program(0x0099), 0x0103)),
         0,
         {{0, 0x1010}},
         kProgramContents,
         kEntry1000},
        {"byte-swapped headers, big-endian target", BuildCoff(Swapped(Program(0x00C2), 0x0303)), -1, {}, {}, kError},
        {"little-endian headers, big-endian target", BuildCoff(Swapped(Program(0x00C2), 0x0203)), -1, {}, {}, kError},
    };
    for (const LoadCase &c : cases) RunCase(c);
}

// Uses the defaults: version 2, target 0x0099, a 28-byte optional header with entry 0x1000, and
// one symbol.
CoffSpec Sections(std::vector<TestSection> sections) {
    CoffSpec spec;
    spec.sections = std::move(sections);
    return spec;
}

CoffSpec WithOptionalSize(CoffSpec spec, uint16_t size) {
    spec.optionalSize = size;
    return spec;
}

TEST(CoffLoaderTest, PlacesSectionsInTheStagingImages) {
    // Internal memory ends at 0x40000 and external at 0x84000000: 0x3FFFC + 4 and 0x83FFFFFC + 4
    // reach each end, giving uploads of 0x40000 and 0x4000000 bytes. Bytes outside both are
    // reported one by one as hex address and value. A .bss past an end is reported only at its
    // first bad address. Sections apply in order, so a .bss sharing .data's address leaves zeros.
    // Only a loadable section named .bss writes zeros.
    const std::vector<LoadCase> cases = {
        {"external memory, uploaded from its start",
         BuildCoff(Sections({{".far", 0x80010000, kData, Pattern(0x100, 1)}})),
         0,
         {{0x80000000, 0x10100}},
         {{0x80010000, Pattern(0x100, 1)}, {0x80000000, Zeros(0x10000)}},
         kEntry1000},
        {"internal memory from address 0",
         BuildCoff(Sections({{".vectors", 0, kText, Pattern(0x40, 7)}})),
         0,
         {{0, 0x40}},
         {{0, Pattern(0x40, 7)}},
         kEntry1000},
        {"both memories, internal first",
         BuildCoff(Sections({{".far", 0x83FFFFFC, kData, Pattern(4, 9)}, {".text", 0x3FFFC, kText, Pattern(4, 3)}})),
         0,
         {{0, 0x40000}, {0x80000000, 0x4000000}},
         {{0x3FFFC, Pattern(4, 3)}, {0x83FFFFFC, Pattern(4, 9)}},
         kEntry1000},
        {"outside both memories",
         BuildCoff(Sections({{".regs", 0x01000000, kData, {0x11, 0x22, 0x33, 0x44}}})),
         0,
         {},
         {},
         "Bad address/value 1000000 11\nBad address/value 1000001 22\n"
         "Bad address/value 1000002 33\nBad address/value 1000003 44\n" +
             std::string(kEntry1000)},
        {"running off the end of internal memory",
         BuildCoff(Sections({{".text", 0x3FFFE, kText, {0x11, 0x22, 0x33}}})),
         0,
         {{0, 0x40000}},
         {{0x3FFFE, {0x11, 0x22}}},
         "Bad address/value 40000 33\n" + std::string(kEntry1000)},
        {"dummy, no-load, copy and empty sections are not loaded",
         BuildCoff(Sections({{".dummy", 0x3000, kDummy, Pattern(4, 1)},
                             {".noload", 0x80001000, kNoLoad, Pattern(4, 1)},
                             {".debug_info", 0, kCopy, Pattern(4, 1)},
                             {".empty", 0x80002000, kData, {}, 0},
                             {".data", 0x2000, kData, Pattern(4, 1)}})),
         0,
         {{0, 0x2004}},
         {{0, Zeros(4)}},
         kEntry1000},
        {".bss stores zeros",
         BuildCoff(Sections({{".data", 0x2000, kData, Pattern(0x490, 1)}, {".bss", 0x2000, kBss, {}, 0x490}})),
         0,
         {{0, 0x2490}},
         {{0x2000, Zeros(0x490)}},
         kEntry1000},
        {".bss running off the end of internal memory is reported once",
         BuildCoff(Sections({{".bss", 0x3FFFE, kBss, {}, 4}})),
         0,
         {{0, 0x40000}},
         {{0x3FFFE, Zeros(2)}},
         "Bad address/value 40000 0\n" + std::string(kEntry1000)},
        {"a .bss of nearly 4 GiB fills both memories, past 0xFFFFFFFF, reporting each gap once",
         BuildCoff(Sections({{".data", 0x3FFF0, kData, Pattern(16, 1)}, {".bss", 0x3FFF0, kBss, {}, 0xFFFFFFF0}})),
         0,
         {{0, 0x40000}, {0x80000000, 0x4000000}},
         {{0x3FFF0, Zeros(16)}, {0x83FFFFF0, Zeros(16)}},
         "Bad address/value 40000 0\nBad address/value 84000000 0\n" + std::string(kEntry1000)},
        {"other bss-type sections store nothing",
         BuildCoff(Sections({{".data", 0x2000, kData, Pattern(0x490, 1)},
                             {".stack", 0x2000, kBss, {}, 0x490},
                             {".bss_ext", 0x3000, kBss, {}, 0x100},
                             {".sysmem", 0x80004000, kBss, {}, 0x100}})),
         0,
         {{0, 0x2490}},
         {{0x2000, Pattern(0x490, 1)}},
         kEntry1000},
        {"a no-load .bss stores nothing",
         BuildCoff(Sections({{".data", 0x2000, kData, Pattern(4, 1)}, {".bss", 0x3000, kBss | kNoLoad, {}, 0x10}})),
         0,
         {{0, 0x2004}},
         {},
         kEntry1000},
        {"no optional header: entry point 0, sections right after the file header",
         BuildCoff(WithOptionalSize(Sections({{".text", 0x1000, kText, Pattern(4, 1)}}), 0)),
         0,
         {{0, 0x1004}},
         {{0x1000, Pattern(4, 1)}},
         "Entry point is 0\n"},
        {"an optional header of another size is skipped",
         BuildCoff(WithOptionalSize(Sections({{".text", 0x1000, kText, Pattern(4, 1)}}), 12)),
         0,
         {{0, 0x1004}},
         {{0x1000, Pattern(4, 1)}},
         "Entry point is 0\n"},
    };
    for (const LoadCase &c : cases) RunCase(c);
}

TEST(CoffLoaderTest, AppliesTheCinitRecords) {
    // The second record's data runs across the first 16 KB of the section.
    std::vector<InitRecord> records = {
        {0x3000, {0x5EED1E55}}, {0x80020000, Words(0x1000, 0x03020100)}, {0x3100, {1, 2}}, {0, {}}, {0x3200, {9}}};
    // The zero-length record at address 0 ends processing, so {0x3200, {9}} is never applied. The
    // internal upload stops at 0x3108, which is 0x3100 plus two words.
    std::vector<uint8_t> cinit = CinitRecords(records);
    // The second record alone takes 8 + 0x4000 bytes, so its 0x1000 words end at 0x80024000, hence
    // the external upload of 0x24000.
    ASSERT_GT(cinit.size(), 0x4000u);
    // A .cinit that is not a copy section loads as plain data, giving 0x80030000 + 16 and so
    // 0x30010. Records in a .pinit copy section are ignored. Cutting 2 bytes from a two-word
    // record still writes its remaining 6 bytes, for an upload of 0x3006.
    const std::vector<LoadCase> cases = {
        {"copy section named .cinit",
         BuildCoff(Sections({{".cinit", 0x80030000, kCopy, cinit}})),
         0,
         {{0, 0x3108}, {0x80000000, 0x24000}},
         {{0x3000, LittleEndianWords({0x5EED1E55})},
          {0x80020000, LittleEndianWords(Words(0x1000, 0x03020100))},
          {0x3100, LittleEndianWords({1, 2})}},
         kEntry1000},
        {"records only count in a copy section named .cinit",
         BuildCoff(Sections({{".cinit", 0x80030000, kData, Pattern(16, 1)}, {".pinit", 0x80040000, kCopy, cinit}})),
         0,
         {{0x80000000, 0x30010}},
         {{0x80030000, Pattern(16, 1)}},
         kEntry1000},
        {"a record cut by the end of the section",
         BuildCoff(
             Sections({{".cinit", 0x80030000, kCopy, Cut(CinitRecords({{0x3000, {0x11111111, 0x22222222}}}), 2)}})),
         0,
         {{0, 0x3006}},
         {{0x3000, {0x11, 0x11, 0x11, 0x11, 0x22, 0x22}}},
         kEntry1000},
    };
    for (const LoadCase &c : cases) RunCase(c);
}

// Every name, short ones too, goes in the string table, which follows `symbols` 18-byte symbol
// records.
CoffSpec NamesInStringTable(std::vector<TestSection> sections, uint32_t symbols) {
    CoffSpec spec = Sections(std::move(sections));
    spec.allNamesInStringTable = true;
    spec.symbols = symbols;
    return spec;
}

TEST(CoffLoaderTest, ResolvesNamesFromTheStringTable) {
    std::vector<TestSection> sections = {
        {".kvtrace_formats", 0x80008000, kData, Pattern(8, 1)},
        {".data", 0x2000, kData, Pattern(16, 1)},
        {".bss", 0x2000, kBss, {}, 16},
        {".cinit", 0x80030000, kCopy, CinitRecords({{0x2100, {0xCAFEF00D}}, {0, {}}})},
    };
    // .bss zeros the .data bytes at 0x2000, and the .cinit word at 0x2100 ends the internal upload
    // at 0x2104. With no symbols the builder writes no string table, so names cannot be resolved
    // and the load fails.
    const std::vector<LoadCase> cases = {
        {"long and short names",
         BuildCoff(NamesInStringTable(sections, 3)),
         0,
         {{0, 0x2104}, {0x80000000, 0x8008}},
         {{0x80008000, Pattern(8, 1)}, {0x2000, Zeros(16)}, {0x2100, LittleEndianWords({0xCAFEF00D})}},
         kEntry1000},
        {"byte-swapped",
         BuildCoff(Swapped(NamesInStringTable(sections, 3), 0x0103)),
         0,
         {{0, 0x2104}, {0x80000000, 0x8008}},
         {{0x80008000, Pattern(8, 1)}, {0x2000, Zeros(16)}, {0x2100, LittleEndianWords({0xCAFEF00D})}},
         kEntry1000},
        {"no symbols, so no string table", BuildCoff(NamesInStringTable(sections, 0)), -1, {}, {}, kError},
    };
    for (const LoadCase &c : cases) RunCase(c);
}

TEST(CoffLoaderTest, RejectsFilesShorterThanTheyClaim) {
    // This is the version 2 layout: a 22-byte file header, a 28-byte optional header, then 48-byte
    // section headers. The section cut stops one byte before the end of the second header.
    std::vector<uint8_t> program = BuildCoff(Program(0x00C2));
    CoffSpec dataLast = Sections({{".text", 0x1000, kText, Pattern(16, 1)}});
    // With no symbols nothing follows the section data, so cutting one byte shortens the data
    // itself.
    dataLast.symbols = 0;
    // .cinit is a copy section and is not loaded, yet its records are read, so a cut inside it is
    // still caught.
    CoffSpec cinitLast = Sections({{".cinit", 0x80030000, kCopy, CinitRecords({{0x3000, {1}}, {0, {}}})}});
    cinitLast.symbols = 0;
    // One 18-byte symbol is followed by a 21-byte string table: 4 length bytes plus the
    // 16-character name and its terminator. Cutting 22 bytes removes the table and one symbol
    // byte, and offset 21 is the first byte past the table.
    std::vector<uint8_t> longNames = BuildCoff(NamesInStringTable({{".kvtrace_formats", 0x2000, kData, {1}}}, 1));
    const std::vector<LoadCase> cases = {
        {"empty", {}, -1, {}, {}, kError},
        {"one byte", {0xC2}, -1, {}, {}, kError},
        {"cut in the file header", {program.begin(), program.begin() + 21}, -1, {}, {}, kError},
        {"cut in the optional header", {program.begin(), program.begin() + 40}, -1, {}, {}, kError},
        {"cut in the section headers", {program.begin(), program.begin() + 22 + 28 + 48 + 47}, -1, {}, {}, kError},
        {"cut in raw data", Cut(BuildCoff(dataLast), 1), -1, {}, {}, kError},
        {"cut in .cinit", Cut(BuildCoff(cinitLast), 1), -1, {}, {}, kError},
        {"cut in the string table", Cut(longNames, 1), -1, {}, {}, kError},
        {"string table missing", Cut(longNames, 22), -1, {}, {}, kError},
        {"name just past the string table", WithNameOffset(longNames, 21), -1, {}, {}, kError},
        {"name far outside the string table", WithNameOffset(longNames, 0x10000), -1, {}, {}, kError},
    };
    for (const LoadCase &c : cases) RunCase(c);
}

TEST(CoffLoaderTest, AFailedWriteEndsTheLoadWithItsResult) {
    std::vector<uint8_t> file =
        BuildCoff(Sections({{".text", 0x1000, kText, Pattern(4, 1)}, {".far", 0x80001000, kData, Pattern(4, 1)}}));
    // failFrom is the index of the first write that fails. Internal memory is written before
    // external, so failing the first write stops after one attempt and failing the second after
    // two.
    struct Case {
        size_t failFrom;
        size_t attempts;
    };
    for (Case c : {Case{0, 1}, Case{1, 2}}) {
        InOwnProcess([&] {
            SCOPED_TRACE(c.failFrom);
            FakeDspMemory memory;
            // The loader returns the writer's failure code unchanged.
            EXPECT_EQ(LoadCoffImage(file, memory.Writer(c.failFrom, static_cast<HRESULT>(0x8007001F))),
                      static_cast<HRESULT>(0x8007001F));
            EXPECT_EQ(memory.Attempts(), c.attempts);
        });
    }
}

TEST(CoffLoaderTest, StagingImagesLastFromLoadToLoad) {
    InOwnProcess([] {
        FakeDspMemory first, second;
        ASSERT_EQ(LoadCoffImage(BuildCoff(Sections({{".data", 0x3000, kData, Pattern(4, 1)}})), first.Writer()), 0);
        ASSERT_EQ(LoadCoffImage(BuildCoff(Sections({{".data", 0x100, kData, Pattern(4, 9)}})), second.Writer()), 0);
        ASSERT_EQ(second.Writes().size(), 1u);
        // The second load's only upload reaches 0x3004 because the first load's bytes at 0x3000
        // are still in the internal image.
        EXPECT_EQ(second.Writes()[0].bytes.size(), 0x3004u);
        EXPECT_EQ(second.Read(0x3000, 4), Pattern(4, 1));
        EXPECT_EQ(second.Read(0x100, 4), Pattern(4, 9));
    });
}

}  // namespace
}  // namespace korvo::test
