#include "dsp_program.h"

#include "byte_writer.h"
#include "c6000_code.h"
#include "coff_writer.h"
#include "korvo_firmware/image_format.h"

#include <korvo_wire/firmware.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace korvo::firmware {
namespace {

// Internal memory below 0x318 holds the mailboxes and external memory below 0x80000400 the
// shared values, so no section is placed there.
constexpr uint32_t kTextAddress = 0x00001000;
constexpr uint32_t kTextSize = 0x1000;
constexpr uint32_t kBssAddress = 0x00002000;
constexpr uint32_t kBssSize = 0x490;
constexpr uint32_t kStackAddress = 0x00003000;
constexpr uint32_t kStackSize = 0x1000;
constexpr uint32_t kConstAddress = 0x80008000;
constexpr uint32_t kFormatTableAddress = 0x80008800;
// Uninitialised in the file: only the .cinit records give it values.
constexpr uint32_t kFarAddress = 0x8000A000;
constexpr uint32_t kCanaryAddress = kFarAddress;
constexpr uint32_t kDefaultsAddress = kFarAddress + 0x10;
constexpr uint32_t kSquaresAddress = kFarAddress + 0x100;
constexpr uint32_t kSquaresCount = 0x1000;  // makes .cinit longer than 16 KB
constexpr uint32_t kFarSize = 0x100 + kSquaresCount * 4;
constexpr uint32_t kCinitAddress = 0x80010000;

constexpr uint32_t kProgramVersion = 0x00010009;
constexpr uint32_t kCodeSeed = 0xC6000642;
// What the program starts with: timer rate, trace entries, board id, all-inputs mask.
constexpr uint32_t kDefaults[] = {100000000, 256, 0x00000642, 0xFFFFFFFF};

struct FormatStrings {
    std::vector<uint8_t> constSection;
    std::vector<uint8_t> table;
};

// The strings packed one after another (so some start off a word boundary), and the table of
// their addresses.
FormatStrings MakeFormatStrings() {
    ByteWriter strings, table;
    for (const char *format : wire::kTraceFormats) {
        table.U32(kConstAddress + static_cast<uint32_t>(strings.Size()));
        strings.String(format);
    }
    if (kConstAddress + strings.Size() > kFormatTableAddress)
        throw std::logic_error("trace formats overlap their table");
    return {strings.Take(), table.Take()};
}

std::vector<uint8_t> MakeIdentity(std::span<const uint8_t> text) {
    ByteWriter out;
    out.Bytes({reinterpret_cast<const uint8_t *>(wire::kFirmwareMagic), sizeof wire::kFirmwareMagic});
    out.U32(kProgramVersion);
    out.U32(kTextAddress);
    out.U32(static_cast<uint32_t>(text.size()));
    out.U32(Fnv1a(text));
    out.U32(kCanaryAddress);
    out.U32(wire::kCinitCanary);
    out.U32(kBssAddress);
    out.U32(kBssSize);
    out.U32(kFormatTableAddress);
    out.U32(wire::kTraceFormatCount);
    for (int i = 0; i < 4; ++i) out.U32(0);
    if (out.Size() != sizeof(wire::FirmwareIdentity)) throw std::logic_error("identity block size");
    return out.Take();
}

// Auto-initialisation records: {count of words, address, words}, each on an 8-byte boundary,
// ended by a count of zero.
class CinitWriter {
public:
    void Record(uint32_t address, std::span<const uint32_t> words) {
        out_.AlignTo(8);
        out_.U32(static_cast<uint32_t>(words.size()));
        out_.U32(address);
        for (uint32_t word : words) out_.U32(word);
    }
    std::vector<uint8_t> Finish() {
        out_.AlignTo(8);
        out_.U32(0);
        out_.AlignTo(8);
        return out_.Take();
    }

private:
    ByteWriter out_;
};

std::vector<uint8_t> MakeCinit() {
    std::vector<uint32_t> squares(kSquaresCount);
    for (uint32_t i = 0; i < kSquaresCount; ++i) squares[i] = i * i;
    CinitWriter cinit;
    const uint32_t canary[] = {wire::kCinitCanary};
    cinit.Record(kCanaryAddress, canary);
    cinit.Record(kDefaultsAddress, kDefaults);
    cinit.Record(kSquaresAddress, squares);  // runs across the first 16 KB of the section
    return cinit.Finish();
}

// What a TI linker leaves of the debug information: kept in the file, never loaded.
std::vector<uint8_t> MakeDebugInfo() {
    ByteWriter out;
    out.U32(0);  // unit length, set below
    out.U16(2);  // DWARF version
    out.U32(0);  // abbreviations offset
    out.U8(4);   // address size
    for (std::string_view text : {"korvo-firmware-gen", "kvmain.c", "kvtrace.c", "kvcommand.c"}) out.String(text);
    std::vector<uint8_t> bytes = out.Take();
    uint32_t length = static_cast<uint32_t>(bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(length >> (8 * i));
    return bytes;
}

int16_t SectionNumber(const std::vector<CoffSection> &sections, std::string_view name) {
    auto found = std::find_if(sections.begin(), sections.end(), [&](const CoffSection &s) { return s.name == name; });
    return static_cast<int16_t>(found - sections.begin() + 1);
}

}  // namespace

std::vector<uint8_t> MakeDspProgram() {
    using namespace section_flags;
    std::vector<uint8_t> text = MakeC6000Code(kTextSize, kCodeSeed);
    FormatStrings formats = MakeFormatStrings();
    std::vector<CoffSection> sections = {
        {".text", kTextAddress, kText, text},
        {".kvident", wire::kFirmwareIdentityAddress, kData, MakeIdentity(text)},
        {".const", kConstAddress, kData, formats.constSection},
        {".kvtrace_formats", kFormatTableAddress, kData, formats.table},
        {".cinit", kCinitAddress, kCopy, MakeCinit()},
        {".bss", kBssAddress, kBss, {}, kBssSize},
        {".far", kFarAddress, kBss, {}, kFarSize},
        {".stack", kStackAddress, kBss, {}, kStackSize},
        {".debug_info", 0, kCopy, MakeDebugInfo()},
    };
    std::vector<CoffSymbol> symbols = {
        {".text", kTextAddress, SectionNumber(sections, ".text"), storage_class::kStatic},
        {"_c_int00", kTextAddress, SectionNumber(sections, ".text"), storage_class::kExternal},
        {"_kvFirmwareIdentity", wire::kFirmwareIdentityAddress, SectionNumber(sections, ".kvident"),
         storage_class::kExternal},
        {"_kvTraceFormats", kFormatTableAddress, SectionNumber(sections, ".kvtrace_formats"), storage_class::kExternal},
        {".bss", kBssAddress, SectionNumber(sections, ".bss"), storage_class::kStatic},
        {"_kvCinitCanary", kCanaryAddress, SectionNumber(sections, ".far"), storage_class::kExternal},
        {"__STACK_SIZE", kStackSize, -1, storage_class::kExternal},
    };
    return WriteCoff(kTextAddress, sections, symbols);
}

}  // namespace korvo::firmware
