/*
 * Serialises sections and symbols into a COFF image in one pass over a ByteWriter. WriteCoff first
 * works out where each section's raw data will land. It then writes the file header, the optional
 * header summarised by WriteOptionalHeader, one header per section, the word-aligned raw data, the
 * symbol table and last the string table. One StringTable serves both section headers and symbols,
 * so a long name's offset is counted from the table's start, and the table can only be appended
 * once every name has been written.
 */
#include "coff_writer.h"

#include "byte_writer.h"

#include <string_view>

namespace korvo::firmware {
namespace {

constexpr uint16_t kVersion2 = 0x00C2;
constexpr uint16_t kTargetC6000 = 0x0099;
constexpr uint16_t kOptionalMagic = 0x0108;
constexpr uint16_t kOptionalVersion = 0x0190;
// Relocations stripped, executable, little-endian.
constexpr uint16_t kFileFlags = 0x0001 | 0x0002 | 0x0100;
// A fixed time stamp keeps the image the same on every build.
constexpr uint32_t kTimeStamp = 0x4A1F6C80;

constexpr size_t kFileHeaderSize = 22;
constexpr size_t kOptionalHeaderSize = 28;
constexpr size_t kSectionHeaderSize = 48;
constexpr size_t kNameSize = 8;

// Names longer than a name field go to the string table, which begins with its own length.
class StringTable {
public:
    // Placeholder for the table's length word, which Take fills in; it also makes the first long
    // name's offset 4.
    StringTable() { table_.U32(0); }

    void WriteName(ByteWriter &out, std::string_view name) {
        if (name.size() <= kNameSize) {
            out.Name(name, kNameSize);
            return;
        }
        // A zero first word marks a name kept in the string table; the second word is its offset
        // there.
        out.U32(0);
        out.U32(static_cast<uint32_t>(table_.Size()));
        table_.String(name);
    }

    std::vector<uint8_t> Take() {
        std::vector<uint8_t> bytes = table_.Take();
        uint32_t length = static_cast<uint32_t>(bytes.size());
        // The length counts the four length bytes too, so a table with no long names reads 4.
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(length >> (8 * i));
        return bytes;
    }

private:
    ByteWriter table_;
};

uint32_t SectionSize(const CoffSection &section) {
    return section.data.empty() ? section.size : static_cast<uint32_t>(section.data.size());
}

// The optional header's summary: sizes of code, initialised data and bss, first code and data.
void WriteOptionalHeader(ByteWriter &out, uint32_t entryPoint, const std::vector<CoffSection> &sections) {
    uint32_t text = 0, data = 0, bss = 0, textStart = 0, dataStart = 0;
    for (const CoffSection &section : sections) {
        if (section.flags & section_flags::kText) {
            // The start is taken while the running total is still zero, so it ends up as the first
            // text section that has a size.
            if (!text) textStart = section.address;
            text += SectionSize(section);
        } else if (section.flags & section_flags::kData) {
            if (!data) dataStart = section.address;
            data += SectionSize(section);
        } else if (section.flags & section_flags::kBss) {
            bss += SectionSize(section);
        }
    }
    out.U16(kOptionalMagic);
    out.U16(kOptionalVersion);
    out.U32(text);
    out.U32(data);
    out.U32(bss);
    out.U32(entryPoint);
    out.U32(textStart);
    out.U32(dataStart);
}

}  // namespace

std::vector<uint8_t> WriteCoff(uint32_t entryPoint, const std::vector<CoffSection> &sections,
                               const std::vector<CoffSymbol> &symbols) {
    // Raw data follows the headers, each section's on a word boundary; the symbols follow it.
    std::vector<uint32_t> rawOffsets;
    size_t offset = kFileHeaderSize + kOptionalHeaderSize + kSectionHeaderSize * sections.size();
    for (const CoffSection &section : sections) {
        // Rounding up to four here must match the AlignTo before each block written below; two
        // sections, for example, give 22 + 28 + 96 = 146 bytes of headers, so the first raw data
        // starts at 148.
        offset = (offset + 3) / 4 * 4;
        // A section without raw data records offset 0 and takes no room in the file.
        rawOffsets.push_back(section.data.empty() ? 0 : static_cast<uint32_t>(offset));
        offset += section.data.size();
    }
    uint32_t symbolOffset = static_cast<uint32_t>((offset + 3) / 4 * 4);

    ByteWriter out;
    out.U16(kVersion2);
    out.U16(static_cast<uint16_t>(sections.size()));
    out.U32(kTimeStamp);
    out.U32(symbolOffset);
    out.U32(static_cast<uint32_t>(symbols.size()));
    out.U16(kOptionalHeaderSize);
    out.U16(kFileFlags);
    out.U16(kTargetC6000);
    WriteOptionalHeader(out, entryPoint, sections);

    StringTable strings;
    for (size_t i = 0; i < sections.size(); ++i) {
        const CoffSection &section = sections[i];
        strings.WriteName(out, section.name);
        out.U32(section.address);  // physical address
        out.U32(section.address);  // virtual address
        out.U32(SectionSize(section));
        out.U32(rawOffsets[i]);
        out.U32(0);  // relocation entries
        out.U32(0);  // line numbers
        out.U32(0);
        out.U32(0);
        out.U32(section.flags);
        out.U16(0);  // reserved
        out.U16(0);  // memory page
    }
    for (const CoffSection &section : sections) {
        if (section.data.empty()) continue;
        out.AlignTo(4);
        out.Bytes(section.data);
    }
    out.AlignTo(4);

    for (const CoffSymbol &symbol : symbols) {
        strings.WriteName(out, symbol.name);
        out.U32(symbol.value);
        // An absolute symbol's -1 is written as 0xFFFF.
        out.U16(static_cast<uint16_t>(symbol.section));
        out.U16(0);  // type
        out.U8(symbol.storageClass);
        out.U8(0);  // auxiliary entries
    }
    // The string table must follow the symbols directly, since readers find it right after the
    // last 18-byte symbol entry.
    out.Bytes(strings.Take());
    return out.Take();
}

}  // namespace korvo::firmware
