/*
 * Builds small TI COFF images for the loader tests from a CoffSpec, plus helpers for .cinit record
 * blobs, counting byte patterns and little-endian words. BuildCoff first works out the layout:
 * file header, optional header, section headers, each section's raw data in order, then the symbol
 * table. It then writes every field through Out, whose byte order follows spec.swapped. Names
 * longer than eight bytes, or all names when allNamesInStringTable is set, go into a string table
 * written in the same byte order and appended only when there are symbols.
 */
#include "coff_builder.h"

#include <algorithm>
#include <cstddef>

namespace korvo::test {
namespace {

// Appends integers one byte at a time. A 32-bit value is written as two 16-bit halves, so
// 0x11223344 comes out 11 22 33 44 big-endian and 44 33 22 11 otherwise.
class Out {
public:
    explicit Out(bool bigEndian = false) : bigEndian_(bigEndian) {}

    void U8(uint8_t value) { bytes.push_back(value); }
    void U16(uint16_t value) {
        U8(static_cast<uint8_t>(bigEndian_ ? value >> 8 : value));
        U8(static_cast<uint8_t>(bigEndian_ ? value : value >> 8));
    }
    void U32(uint32_t value) {
        U16(static_cast<uint16_t>(bigEndian_ ? value >> 16 : value));
        U16(static_cast<uint16_t>(bigEndian_ ? value : value >> 16));
    }
    void Append(const std::vector<uint8_t> &more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

    std::vector<uint8_t> bytes;

private:
    bool bigEndian_;
};

}  // namespace

std::vector<uint8_t> BuildCoff(const CoffSpec &spec) {
    // 0x0099 also selects the version 0 layout, for files that open with the target magic where a
    // version would be.
    bool version0 = spec.version == 0x00C0 || spec.version == 0x0099;
    bool version2 = spec.version == 0x00C2;
    // Version 0 file headers lack the 2-byte target field. Version 2 section headers widen the
    // counts and flags to 32 bits, which makes them 48 bytes against 40.
    size_t headerSize = version0 ? 20 : 22;
    size_t sectionHeaderSize = version2 ? 48 : 40;

    size_t offset = headerSize + spec.optionalSize + sectionHeaderSize * spec.sections.size();
    std::vector<uint32_t> rawOffsets;
    for (const TestSection &section : spec.sections) {
        // A section without data gets raw offset 0 and takes no room. Data is packed back to back
        // with no padding, so the symbol table starts right after the last section's bytes.
        rawOffsets.push_back(section.data.empty() ? 0 : static_cast<uint32_t>(offset));
        offset += section.data.size();
    }
    uint32_t symbolOffset = static_cast<uint32_t>(offset);

    Out out(spec.swapped);
    out.U16(spec.version);
    out.U16(static_cast<uint16_t>(spec.sections.size()));
    out.U32(0);
    out.U32(symbolOffset);
    out.U32(spec.symbols);
    out.U16(spec.optionalSize);
    out.U16(spec.flags);
    if (!version0) out.U16(spec.target);
    // The 28 bytes are magic 0x0108, a version, three zero sizes, the entry point and two zero
    // start addresses (2+2+12+4+4+4). Any other size is filled with 0xEE bytes that carry no
    // fields.
    if (spec.optionalSize == 28) {
        out.U16(0x0108);
        out.U16(0);
        for (int i = 0; i < 3; ++i) out.U32(0);
        out.U32(spec.entryPoint);
        out.U32(0);
        out.U32(0);
    } else {
        out.bytes.insert(out.bytes.end(), spec.optionalSize, 0xEE);
    }

    Out strings(spec.swapped);
    // Four bytes are held for the table's length and patched at the end. Name offsets count from
    // the table's start, so the first name sits at offset 4.
    strings.U32(0);
    for (size_t i = 0; i < spec.sections.size(); ++i) {
        const TestSection &section = spec.sections[i];
        // A long name is stored as a zero word followed by its offset into the string table.
        if (section.name.size() > 8 || spec.allNamesInStringTable) {
            out.U32(0);
            out.U32(static_cast<uint32_t>(strings.bytes.size()));
            strings.bytes.insert(strings.bytes.end(), section.name.begin(), section.name.end());
            strings.U8(0);
        } else {
            for (size_t c = 0; c < 8; ++c) out.U8(c < section.name.size() ? section.name[c] : 0);
        }
        // A section with data gives its data length; a section without data gives spec size, as
        // .bss does.
        uint32_t size = section.data.empty() ? section.size : static_cast<uint32_t>(section.data.size());
        out.U32(section.address);
        out.U32(section.address);
        out.U32(size);
        out.U32(rawOffsets[i]);
        out.U32(0);
        out.U32(0);
        // The version 2 layout has 32-bit relocation and line counts, 32-bit flags, then reserved
        // and page halves. The older layout has 16-bit counts, flags cut to 16 bits and two single
        // bytes.
        if (version2) {
            out.U32(0);
            out.U32(0);
            out.U32(section.flags);
            out.U16(0);
            out.U16(0);
        } else {
            out.U16(0);
            out.U16(0);
            out.U16(static_cast<uint16_t>(section.flags));
            out.U8(0);
            out.U8(0);
        }
    }
    for (const TestSection &section : spec.sections) out.Append(section.data);
    // Each symbol is 18 bytes: an 8-byte name, the value i, section 1, type 0, storage class 2 and
    // no auxiliary entries.
    for (uint32_t i = 0; i < spec.symbols; ++i) {
        for (char c : std::string("_sym\0\0\0\0", 8)) out.U8(static_cast<uint8_t>(c));
        out.U32(i);
        out.U16(1);
        out.U16(0);
        out.U8(2);
        out.U8(0);
    }
    // With no symbols the string table is left out entirely, so long names then point at nothing.
    if (spec.symbols != 0) {
        uint32_t length = static_cast<uint32_t>(strings.bytes.size());
        Out lengthField(spec.swapped);
        lengthField.U32(length);
        // The patched length counts the four length bytes themselves.
        std::copy(lengthField.bytes.begin(), lengthField.bytes.end(), strings.bytes.begin());
        out.Append(strings.bytes);
    }
    return out.bytes;
}

std::vector<uint8_t> CinitRecords(const std::vector<InitRecord> &records) {
    Out out;
    for (const InitRecord &record : records) {
        // Each record starts on an 8-byte boundary. It holds a word count, an address and the
        // words, all little-endian. A one-word record is 12 bytes, so the next record is padded to
        // 16.
        out.bytes.resize((out.bytes.size() + 7) / 8 * 8);
        out.U32(static_cast<uint32_t>(record.words.size()));
        out.U32(record.address);
        for (uint32_t word : record.words) out.U32(word);
    }
    return out.bytes;
}

// Values wrap past 0xFF.
std::vector<uint8_t> Pattern(size_t count, uint8_t first) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

std::vector<uint8_t> LittleEndianWords(const std::vector<uint32_t> &words) {
    Out out;
    for (uint32_t word : words) out.U32(word);
    return out.bytes;
}

}  // namespace korvo::test
