/*
 * Writes the DSP program's trace ring to a text file. LocateTraceControl finds the ring's control
 * structure by asking the program, then through a published pointer, then by scanning external
 * memory for the trace tag. WriteTraceDump reads that structure and the whole ring into host
 * memory, then writes a header and the entries, which are formatted through a text cache on the
 * same board. When no structure is found, or a read of board memory fails, an error is returned
 * and no entries are written.
 */
#include "board/debug_dump.h"

#include "core/debug_print.h"
#include "platform/clock.h"

#include <korvo_base/text.h>
#include <korvo_base/unique_fd.h>
#include <korvo_wire/mailbox.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace korvo {
namespace {

constexpr uint32_t kTraceControlTimeoutMs = 100;
constexpr uint32_t kAddressUnknown = 0xFFFFFFFF;
// The DSP's external memory, where the control structure is looked for when the DSP
// program cannot say where it is. No ring can be larger.
constexpr uint32_t kSearchStart = 0x80000000;
constexpr uint32_t kSearchEnd = 0x82000000;
constexpr uint32_t kSearchStep = 128;
constexpr uint32_t kMaxRingBytes = kSearchEnd - kSearchStart;
constexpr size_t kMaxPathCharacters = 260;
constexpr size_t kLineBuffer = 4096;

bool HasTraceTag(TraceSource &board, uint32_t address) {
    char tag[sizeof wire::kTraceTag];
    return Succeeded(board.ReadMemory(address, tag, sizeof tag)) && std::memcmp(tag, wire::kTraceTag, sizeof tag) == 0;
}

std::optional<uint32_t> LocateTraceControl(TraceSource &board) {
    uint32_t address = 0;
    HRESULT hr = board.SendCommandResult(wire::CMD_GET_TRACE_CONTROL, nullptr, 0, kTraceControlTimeoutMs, &address);
    // Any address other than 0 and all ones is used as given, without checking its tag.
    if (address != 0 && address != kAddressUnknown) return address;
    // Only a 0 with a successful command ends the search; a failed command, or an all-ones answer,
    // falls through to the published pointer and then the scan.
    if (address == 0 && Succeeded(hr)) return std::nullopt;  // the program keeps no trace
    uint32_t published = 0;
    // The published pointer is used only when the memory it points at carries the trace tag.
    if (Succeeded(board.ReadMemory(wire::kSharedTraceControl, &published, sizeof published)) &&
        HasTraceTag(board, published))
        return published;
    // At 128-byte steps over the 32 MiB span, this makes up to 262144 tag reads before giving up.
    for (uint32_t candidate = kSearchStart; candidate < kSearchEnd; candidate += kSearchStep)
        if (HasTraceTag(board, candidate)) return candidate;
    return std::nullopt;
}

// Lines of a dump are written as they come; a failed write does not stop the dump.
void Write(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        // An interrupted write is retried, and a partial write continues with the rest of the
        // text.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(size_t(written));
    }
}

template <typename... Values>
void WriteLine(int fd, const char *format, Values... values) {
    char line[kLineBuffer];
    int length = std::snprintf(line, sizeof line, format, values...);
    // snprintf returns the length it would have written, so the length is clamped to the buffer
    // less its terminator when the line is cut short, and a negative error result becomes 0.
    Write(fd, std::string_view(line, std::min(size_t(std::max(length, 0)), sizeof line - 1)));
}

void WriteHeader(int fd, const wire::TraceControl &control, int32_t modelCode, uint32_t boardVariant) {
    using namespace std::chrono;
    // Subtracting the epoch offset leaves 100-nanosecond ticks since 1970, so dividing by
    // 10,000,000 gives whole seconds; the local time is then formatted as if it were UTC.
    const uint64_t local = platform::LocalTimeAsFileTime() - platform::kUnixEpochAsFileTime;
    const sys_seconds now{seconds{int64_t(local / 10'000'000)}};
    const sys_days day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    WriteLine(fd, "KVFile written at %02d:%02d:%02d %02u/%02u/%02d\r\n", int(time.hours().count()),
              int(time.minutes().count()), int(time.seconds().count()), unsigned(date.month()), unsigned(date.day()),
              int(date.year()) % 100);
    WriteLine(fd, "Driver version %d.%d.%d.%d [%s]\r\n", 1, 9, 12, 481, "Windows x86");
    WriteLine(fd, "KV Buffer size: %d   Number of entries %d\r\n", int(control.bufferSize), int(control.entryCount));
    WriteLine(fd, "Current position %d  sequence %d\r\n", int(control.currentPosition), int(control.sequence));
    WriteLine(fd, "Board ID: %d-%d\r\n", int(modelCode), int(boardVariant));
}

// Lists the entries oldest first, all but the newest, which the DSP program may still be
// writing. A ring that breaks its own rules (no entries, or more than its buffer holds)
// lists nothing.
void WriteEntries(int fd, const wire::TraceControl &control, const std::vector<uint8_t> &ring, TraceTextCache &cache) {
    const uint32_t n = control.entryCount, s = control.sequence;
    if (n == 0 || uint64_t(n) * sizeof(wire::TraceEntry) > ring.size()) return;
    // With n = 8 and s = 11, first is 3 and count is 8, so indices 3, 4, 5, 6, 7, 0, 1 are listed,
    // and index 2, which holds sequence 10, the newest, is left out. With s = 5, first is 0 and
    // count is 5, so indices 0 to 3 are listed.
    const uint32_t first = s < n ? 0 : (s - n) % n;
    const uint32_t count = s < n ? s : n;
    // listed starts at 1, so count - 1 entries are written.
    for (uint32_t listed = 1, i = first; listed < count; ++listed, i = (i + 1) % n) {
        wire::TraceEntry entry;
        // Each entry is copied out of the byte vector rather than read in place, so the vector's
        // alignment does not matter.
        std::memcpy(&entry, ring.data() + size_t(i) * sizeof entry, sizeof entry);
        WriteLine(fd, "%07d %07d ", int(entry.firstColumn), int(entry.secondColumn));
        Write(fd, FormatTraceEntry(entry, cache));
    }
}

}  // namespace

std::optional<std::string> DumpPathWithSuffix(std::u16string_view path, std::u16string_view suffix) {
    // One character is kept for a terminator, so a path and suffix longer than 259 characters
    // together give nothing.
    if (path.size() + suffix.size() + 1 > kMaxPathCharacters) return std::nullopt;
    std::u16string full(path);
    full += suffix;
    return base::Utf16ToUtf8(full);
}

HRESULT WriteTraceDump(TraceSource &board, const std::string &path, int32_t modelCode, uint32_t boardVariant) {
    std::optional<uint32_t> address = LocateTraceControl(board);
    if (!address) {
        DebugPrint("No dump information found\n");
        return E_FAIL;
    }
    wire::TraceControl control;
    // The control structure is read once; every later step uses this copy.
    if (HRESULT hr = board.ReadMemory(*address, &control, sizeof control); Failed(hr)) return hr;

    // The file is created or truncated before the ring's size is checked, so a later failure
    // leaves it empty.
    base::UniqueFd file(::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644));
    if (!file) return E_FAIL;
    // A broken structure must not make the host take gigabytes for a copy of it.
    if (control.bufferSize > kMaxRingBytes) return E_OUTOFMEMORY;
    std::vector<uint8_t> ring;
    try {
        ring.resize(control.bufferSize);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    // An empty ring skips the read, and WriteEntries then lists nothing.
    if (!ring.empty() && Failed(board.ReadMemory(control.ringAddress, ring.data(), uint32_t(ring.size()))))
        return E_FAIL;

    TraceTextCache cache(board);
    WriteHeader(file.get(), control, modelCode, boardVariant);
    WriteEntries(file.get(), control, ring, cache);
    return S_OK;
}

}  // namespace korvo
