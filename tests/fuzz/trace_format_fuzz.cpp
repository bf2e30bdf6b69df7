// Fuzzes the formatter of the DSP program's trace. The input is one trace entry (28 bytes)
// followed by DSP memory at kBase, from which the entry's format string and the texts of its
// %s arguments are read; the memory also serves once as a format string in itself. Whatever
// the board holds, a line stays within its bound and nothing outside the memory is touched.
#include "board/trace_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

namespace {

constexpr uint32_t kBase = 0x80000000;
constexpr size_t kLineLimit = 4095;  // 4096 bytes with the terminator

// DSP memory as the fuzzer wrote it; outside it, reads fail as they do on a board.
class FuzzedMemory final : public korvo::TraceSource {
public:
    explicit FuzzedMemory(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    HRESULT SendCommandResult(uint32_t, const void *, uint32_t, uint32_t, uint32_t *) override { return korvo::E_FAIL; }
    HRESULT ReadMemory(uint32_t dspAddress, void *destination, uint32_t length) override {
        const uint64_t offset = uint64_t(dspAddress) - kBase;
        if (dspAddress < kBase || offset >= bytes_.size()) return korvo::E_FAIL;
        const size_t available = std::min<size_t>(length, bytes_.size() - offset);
        std::memcpy(destination, bytes_.data() + offset, available);
        std::memset(static_cast<uint8_t *>(destination) + available, 0, length - available);
        return korvo::S_OK;
    }

private:
    std::span<const uint8_t> bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    korvo::wire::TraceEntry entry{};
    if (size < sizeof entry) return 0;
    std::memcpy(&entry, data, sizeof entry);
    FuzzedMemory memory({data + sizeof entry, size - sizeof entry});
    korvo::TraceTextCache cache(memory);

    const std::string line = korvo::FormatTraceEntry(entry, cache);
    if (line.size() > kLineLimit || !line.ends_with("\r\n")) std::abort();

    const std::string_view asFormat(reinterpret_cast<const char *>(data + sizeof entry), size - sizeof entry);
    const std::string direct = korvo::FormatDspMessage(
        asFormat, entry.arguments, [&](uint32_t address) { return cache.Text(address); }, 200);
    if (direct.size() > 200) std::abort();
    return 0;
}
