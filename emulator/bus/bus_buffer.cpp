/*
 * Translates a host process's virtual address into a bus address. It reads the process's /proc
 * maps, finds the mapping that holds the address, and matches that mapping's device and inode to a
 * bus buffer's shared memory object. The mapping's file offset plus the distance into the mapping
 * gives the offset into the buffer.
 */
#include "bus/bus_buffer.h"

#include <sys/sysmacros.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>

namespace korvo::emulator {
namespace {

struct MapsLine {
    uint64_t start, end, offset;
    unsigned major, minor;
    uint64_t inode;
};

std::optional<MapsLine> ParseMapsLine(const std::string &text) {
    MapsLine line{};
    // All six fields must parse, and %*s skips the permissions field; any other line is ignored.
    if (std::sscanf(text.c_str(), "%" SCNx64 "-%" SCNx64 " %*s %" SCNx64 " %x:%x %" SCNu64, &line.start, &line.end,
                    &line.offset, &line.major, &line.minor, &line.inode) != 6)
        return std::nullopt;
    return line;
}

bool SameObject(const MapsLine &line, const SharedMemory &memory) {
    return line.inode == memory.Inode() && line.major == major(memory.Device()) && line.minor == minor(memory.Device());
}

}  // namespace

std::optional<uint32_t> TranslateHostAddress(pid_t pid, uint64_t address, uint64_t length,
                                             std::span<const BusBuffer *const> buffers) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string text; std::getline(maps, text);) {
        std::optional<MapsLine> line = ParseMapsLine(text);
        if (!line || address < line->start || address >= line->end) continue;
        for (const BusBuffer *buffer : buffers) {
            if (!SameObject(*line, buffer->memory)) continue;
            uint64_t offset = line->offset + (address - line->start);
            // Written so that offset + length cannot overflow: at offset 0x1000 in a 0x400000
            // buffer, at most 0x3FF000 bytes fit.
            if (offset > buffer->Length() || length > buffer->Length() - offset) return std::nullopt;
            return static_cast<uint32_t>(buffer->physical + offset);
        }
        // The mapping that holds the address belongs to none of the buffers, and no other line can
        // hold it.
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace korvo::emulator
