#include "driver/coff_loader.h"

#include "core/debug_print.h"
#include "platform/mutex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace korvo {
namespace {

constexpr uint16_t kVersion0 = 0x00C0;
constexpr uint16_t kVersion1 = 0x00C1;
constexpr uint16_t kVersion2 = 0x00C2;
constexpr uint16_t kTargetC6000 = 0x0099;  // also the first field of some version 0 files
constexpr uint16_t kBigEndianTarget = 0x0200;

constexpr size_t kFileHeaderSizeV0 = 20;
constexpr size_t kFileHeaderSize = 22;
constexpr size_t kOptionalHeaderSize = 28;
constexpr size_t kEntryPointField = 16;
constexpr size_t kSectionHeaderSizeV1 = 40;
constexpr size_t kSectionHeaderSizeV2 = 48;
constexpr size_t kSymbolSize = 18;
constexpr size_t kNameSize = 8;

constexpr uint32_t kDummySection = 0x01;
constexpr uint32_t kNoLoadSection = 0x02;
constexpr uint32_t kCopySection = 0x10;
constexpr uint32_t kBssSection = 0x80;

constexpr uint32_t kInternalBase = 0x00000000;
constexpr uint32_t kInternalSize = 0x00040000;
constexpr uint32_t kExternalBase = 0x80000000;
constexpr uint32_t kExternalSize = 0x04000000;

// The bytes at [offset, offset + length), or nothing when the image ends before.
std::optional<std::span<const uint8_t>> Slice(std::span<const uint8_t> image, uint64_t offset, uint64_t length) {
    if (offset > image.size() || length > image.size() - offset) return std::nullopt;
    return image.subspan(offset, length);
}

// Multi-byte header fields: little-endian, or swapped in a file written big-endian.
class Fields {
public:
    Fields(std::span<const uint8_t> bytes, bool swapped) : bytes_(bytes), swapped_(swapped) {}

    uint16_t U16(size_t at) const {
        uint16_t low = bytes_[at], high = bytes_[at + 1];
        return swapped_ ? static_cast<uint16_t>(low << 8 | high) : static_cast<uint16_t>(high << 8 | low);
    }
    uint32_t U32(size_t at) const {
        uint32_t low = U16(at), high = U16(at + 2);
        return swapped_ ? low << 16 | high : high << 16 | low;
    }

private:
    std::span<const uint8_t> bytes_;
    bool swapped_;
};

struct Section {
    std::string name;
    uint32_t address = 0;  // where it runs: sections are loaded where they were linked
    uint32_t size = 0;
    uint32_t rawData = 0;  // file offset; 0 when the section has none
    uint32_t flags = 0;
};

struct Program {
    uint32_t entryPoint = 0;
    std::vector<Section> sections;
};

// The string table follows the symbols and begins with its own length.
std::optional<std::span<const uint8_t>> ReadStringTable(std::span<const uint8_t> image, const Fields &header,
                                                        bool swapped) {
    uint64_t offset = header.U32(8) + uint64_t{kSymbolSize} * header.U32(12);
    auto lengthField = Slice(image, offset, 4);
    if (!lengthField) return std::nullopt;
    uint32_t length = Fields(*lengthField, swapped).U32(0);
    if (length < 4) return std::nullopt;
    return Slice(image, offset, length);
}

// An eight-byte name stands as it is (terminated only when shorter); four zero bytes followed
// by an offset name a string of the string table.
std::optional<std::string> SectionName(const Fields &fields, std::span<const uint8_t> name,
                                       std::optional<std::span<const uint8_t>> strings) {
    if (std::any_of(name.begin(), name.begin() + 4, [](uint8_t byte) { return byte != 0; }))
        return std::string(name.begin(), std::find(name.begin(), name.end(), 0));
    uint32_t offset = fields.U32(4);
    if (!strings || offset >= strings->size()) return std::nullopt;
    auto end = std::find(strings->begin() + offset, strings->end(), 0);
    if (end == strings->end()) return std::nullopt;
    return std::string(strings->begin() + offset, end);
}

// Reads the headers; nothing when the file is not a little-endian C6000 program or is shorter
// than its headers say.
std::optional<Program> ReadProgram(std::span<const uint8_t> image) {
    auto magicField = Slice(image, 0, 2);
    if (!magicField) return std::nullopt;
    uint16_t magic = Fields(*magicField, false).U16(0);
    bool swapped = false;
    if (magic != kVersion0 && magic != kVersion1 && magic != kVersion2 && magic != kTargetC6000) {
        magic = Fields(*magicField, true).U16(0);
        swapped = true;
        if (magic != kVersion0 && magic != kVersion1 && magic != kVersion2 && magic != kTargetC6000)
            return std::nullopt;
    }
    bool version0 = magic == kVersion0 || magic == kTargetC6000;
    size_t headerSize = version0 ? kFileHeaderSizeV0 : kFileHeaderSize;
    auto headerBytes = Slice(image, 0, headerSize);
    if (!headerBytes) return std::nullopt;
    Fields header(*headerBytes, swapped);
    if (!version0 && header.U16(20) != kTargetC6000) return std::nullopt;
    if (header.U16(18) & kBigEndianTarget) return std::nullopt;

    Program program;
    uint16_t optionalSize = header.U16(16);
    if (optionalSize == kOptionalHeaderSize) {
        auto optional = Slice(image, headerSize, kOptionalHeaderSize);
        if (!optional) return std::nullopt;
        program.entryPoint = Fields(*optional, swapped).U32(kEntryPointField);
    }

    std::optional<std::span<const uint8_t>> strings;
    if (header.U32(12) != 0) {
        strings = ReadStringTable(image, header, swapped);
        if (!strings) return std::nullopt;
    }

    // Version 0 and 1 section headers have 16-bit counts and flags; they become the version 2 form.
    size_t sectionHeaderSize = magic == kVersion2 ? kSectionHeaderSizeV2 : kSectionHeaderSizeV1;
    uint16_t sectionCount = header.U16(2);
    auto table = Slice(image, headerSize + optionalSize, uint64_t{sectionCount} * sectionHeaderSize);
    if (!table) return std::nullopt;
    for (size_t i = 0; i < sectionCount; ++i) {
        std::span<const uint8_t> bytes = table->subspan(i * sectionHeaderSize, sectionHeaderSize);
        Fields fields(bytes, swapped);
        std::optional<std::string> name = SectionName(fields, bytes.first(kNameSize), strings);
        if (!name) return std::nullopt;
        program.sections.push_back({std::move(*name), fields.U32(12), fields.U32(16), fields.U32(20),
                                    magic == kVersion2 ? fields.U32(40) : fields.U16(36)});
    }
    return program;
}

// Bytes to store from one DSP address on: from the file, or that many zeros.
struct Placement {
    uint32_t address;
    std::span<const uint8_t> bytes;
    uint32_t zeros = 0;
};

// The TI compiler's auto-initialisation records: {count of words, DSP address, the words}, each
// at an 8-byte boundary of the section, until a count of zero. The section is read in place as
// one span, so a record may run across any chunk boundary.
void AddInitRecords(std::span<const uint8_t> cinit, std::vector<Placement> &plan) {
    uint64_t at = 0;
    while (at + 8 <= cinit.size()) {
        Fields record(cinit.subspan(at, 8), false);
        uint32_t words = record.U32(0);
        if (words == 0) break;
        uint64_t data = at + 8, length = std::min<uint64_t>(uint64_t{words} * 4, cinit.size() - data);
        plan.push_back({record.U32(4), cinit.subspan(data, length)});
        at = (data + uint64_t{words} * 4 + 7) / 8 * 8;
    }
}

// Everything the load stores, in order: first the sections that carry their bytes (and .bss),
// then the .cinit records. Nothing when a section lies beyond the end of the file.
std::optional<std::vector<Placement>> PlanLoad(std::span<const uint8_t> image, const Program &program) {
    std::vector<Placement> plan;
    for (const Section &section : program.sections) {
        if (section.size == 0 || (section.flags & (kDummySection | kNoLoadSection | kCopySection))) continue;
        if (section.rawData != 0) {
            auto bytes = Slice(image, section.rawData, section.size);
            if (!bytes) return std::nullopt;
            plan.push_back({section.address, *bytes});
        } else if ((section.flags & kBssSection) && section.name == ".bss") {
            plan.push_back({section.address, {}, section.size});
        }
    }
    for (const Section &section : program.sections) {
        if (!(section.flags & kCopySection) || section.name != ".cinit" || section.rawData == 0) continue;
        auto bytes = Slice(image, section.rawData, section.size);
        if (!bytes) return std::nullopt;
        AddInitRecords(*bytes, plan);
    }
    return plan;
}

struct FreeMemory {
    void operator()(uint8_t *memory) const { std::free(memory); }
};

// A host copy of one DSP memory range, zero at first. It and its highest written offset last as
// long as the library: each load overwrites only the bytes of its own sections.
class StagingImage {
public:
    StagingImage(uint32_t base, uint32_t size) : base_(base), size_(size) {}

    // Allocated on first use; zero pages cost nothing until a load touches them.
    bool Allocate() {
        if (!memory_) memory_.reset(static_cast<uint8_t *>(std::calloc(size_, 1)));
        return memory_ != nullptr;
    }
    bool Contains(uint32_t address) const { return address - base_ < size_; }
    // From a contained address on, to the image's end.
    uint32_t RoomFrom(uint32_t address) const { return size_ - (address - base_); }
    // From an address outside to the image's start, counting on past 0xFFFFFFFF as addresses do.
    uint32_t DistanceTo(uint32_t address) const { return base_ - address; }
    void Store(uint32_t address, uint8_t byte) {
        uint32_t offset = address - base_;
        memory_.get()[offset] = byte;
        highest_ = std::max(highest_, offset);
    }
    // `count` zeros from a contained address on, no further than RoomFrom(address).
    void StoreZeros(uint32_t address, uint32_t count) {
        uint32_t offset = address - base_;
        std::memset(memory_.get() + offset, 0, count);
        highest_ = std::max(highest_, offset + count - 1);
    }
    HRESULT Upload(const DspMemoryWriter &write) const { return write(base_, memory_.get(), highest_ + 1); }

private:
    uint32_t base_;
    uint32_t size_;
    std::unique_ptr<uint8_t, FreeMemory> memory_;
    uint32_t highest_ = 0;
};

struct Staging {
    // One load at a time in the process; held while the images go to the DSP.
    platform::Mutex lock;
    StagingImage internal GUARDED_BY(lock){kInternalBase, kInternalSize};
    StagingImage external GUARDED_BY(lock){kExternalBase, kExternalSize};
};

Staging &TheStaging() {
    static Staging staging;
    return staging;
}

HRESULT Reject() {
    DebugPrint("\n>> error loading file\n");
    return -1;
}

}  // namespace

HRESULT LoadCoffImage(std::span<const uint8_t> image, const DspMemoryWriter &write) {
    Staging &staging = TheStaging();
    platform::MutexLock hold(staging.lock);
    std::optional<Program> program;
    std::optional<std::vector<Placement>> plan;
    try {
        program = ReadProgram(image);
        if (program) plan = PlanLoad(image, *program);
    } catch (const std::bad_alloc &) {
        return Reject();
    }
    if (!plan || !staging.internal.Allocate() || !staging.external.Allocate()) return Reject();

    bool internalWritten = false, externalWritten = false;
    auto store = [&](uint32_t address, uint8_t byte) REQUIRES(staging.lock) {
        if (staging.internal.Contains(address)) {
            staging.internal.Store(address, byte);
            internalWritten = true;
        } else if (staging.external.Contains(address)) {
            staging.external.Store(address, byte);
            externalWritten = true;
        } else {
            DebugPrint("Bad address/value %x %x\n", address, static_cast<unsigned>(byte));
        }
    };
    // Zeros go a stretch at a time: a .bss size is any 32-bit word of the file, and storing up
    // to 4 GiB byte by byte kept the board's open busy for minutes. A stretch outside both
    // images is reported once, by its first byte.
    auto storeZeros = [&](uint32_t address, uint32_t count) REQUIRES(staging.lock) {
        while (count > 0) {
            StagingImage *image = staging.internal.Contains(address)   ? &staging.internal
                                  : staging.external.Contains(address) ? &staging.external
                                                                       : nullptr;
            uint32_t stretch;
            if (image) {
                stretch = std::min(count, image->RoomFrom(address));
                image->StoreZeros(address, stretch);
                (image == &staging.internal ? internalWritten : externalWritten) = true;
            } else {
                DebugPrint("Bad address/value %x %x\n", address, 0u);
                stretch = std::min({count, staging.internal.DistanceTo(address), staging.external.DistanceTo(address)});
            }
            count -= stretch;
            address += stretch;  // past 0xFFFFFFFF to 0, as the bytes do
        }
    };
    for (const Placement &placement : *plan) {
        uint32_t address = placement.address;
        for (uint8_t byte : placement.bytes) store(address++, byte);
        storeZeros(address, placement.zeros);
    }
    DebugPrint("Entry point is %x\n", program->entryPoint);

    if (internalWritten)
        if (HRESULT hr = staging.internal.Upload(write); Failed(hr)) return hr;
    if (externalWritten)
        if (HRESULT hr = staging.external.Upload(write); Failed(hr)) return hr;
    return S_OK;
}

}  // namespace korvo
