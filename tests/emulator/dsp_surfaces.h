// What a test host needs to hand the DSP program memory to write into, as the library
// does: user buffers locked and registered as paged buffer objects, destination
// descriptors and the surface command around them, parameter blocks as words, the host's
// interrupt event and the events it announces.
#pragma once

#include "dsp_host.h"
#include "event_fd.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/requests.h>
#include <korvo_wire/surfaces.h>

#include <pattern.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace korvo::test {

inline constexpr uint32_t kPage = 4096;

template <class Record>
std::vector<uint32_t> WordsOf(const Record &record) {
    std::vector<uint32_t> words(sizeof record / 4);
    std::memcpy(words.data(), &record, sizeof record);
    return words;
}

inline std::vector<uint32_t> Block(std::initializer_list<uint32_t> first) {
    std::vector<uint32_t> words(8);
    std::ranges::copy(first, words.begin());
    return words;
}

// A user buffer, locked and registered as a paged buffer object as the library does it.
class PagedBuffer {
public:
    PagedBuffer(DspHost &host, uint32_t length) : length_(length) {
        size_ = (length + 2 * kPage) & ~size_t{kPage - 1};
        memory_ =
            static_cast<uint8_t *>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        wire::PageLockRecord lock{};
        lock.userAddress = reinterpret_cast<uint64_t>(memory_);
        lock.length = length;
        wire::PageLockRecord record =
            host.Client().Call(wire::IOCTL_DM642_LOCK_PAGES, lock, sizeof lock).As<wire::PageLockRecord>();
        if (record.failed) throw std::runtime_error("lock failed");
        auto *list = reinterpret_cast<uint32_t *>(memory_);
        list[0] = list[0] * record.pageSize + static_cast<uint32_t>(lock.userAddress % record.pageSize);
        for (uint32_t i = 1; i < record.pageCount; ++i) list[i] *= record.pageSize;
        busAddress_ = list[0];

        uint32_t listBytes = record.pageCount * 4;
        id_ = host.Command(wire::CMD_ALLOC_PAGED_BUFFER, Block({}))->front();
        uint32_t table = host.Command(wire::CMD_ALLOC_PAGE_TABLE, Block({listBytes}))->front();
        wire::SetupPagesBlock pages{kPage, record.firstPageBytes, record.pageCount, listBytes, 0, table, {}, {}, {}};
        for (uint32_t done = 0; done < listBytes; ++pages.runCount) {
            uint32_t run = std::min(listBytes - done, pages.runCount == 0 ? record.firstPageBytes : kPage);
            pages.runAddresses[pages.runCount] = list[done / 4 == 0 ? 0 : pages.runCount];
            pages.runLengths[pages.runCount] = run;
            done += run;
        }
        if (host.Command(wire::CMD_SETUP_PAGES, WordsOf(pages))->front() != 0) throw std::runtime_error("setup pages");
        if (host.Command(wire::CMD_SET_PAGE_TABLE, Block({id_, table}))->front() != 0)
            throw std::runtime_error("table");
        std::memset(memory_, 0xAA, length);
    }
    ~PagedBuffer() { munmap(memory_, size_); }
    uint32_t Id() const { return id_; }
    // Of the first byte, where locking wrote the page list: how a host names the page table.
    uint32_t BusAddress() const { return busAddress_; }
    const uint8_t *Data() const { return memory_; }
    uint8_t *Data() { return memory_; }
    uint8_t *Tail() const { return memory_ + length_; }  // the rest of the last page

private:
    uint32_t length_;
    size_t size_;
    uint8_t *memory_;
    uint32_t id_ = 0;
    uint32_t busAddress_ = 0;
};

inline wire::DestDescriptor Descriptor(uint32_t format, int32_t width, int32_t height, uint32_t memoryId,
                                       const void *address) {
    wire::DestDescriptor descriptor{};
    descriptor.bitsPerPixel = pattern::BitsPerPixel(format);
    descriptor.memoryKind = wire::kMemoryPageable;
    descriptor.bufferCount = 1;
    descriptor.formatCode = format;
    descriptor.memoryId = memoryId;
    descriptor.buffers[0].bits = descriptor.bitsPerPixel;
    descriptor.buffers[0].width = width;
    descriptor.buffers[0].height = height;
    descriptor.buffers[0].pitch = width > 0 ? width * ((descriptor.bitsPerPixel + 7) / 8) : 0;
    descriptor.buffers[0].hostAddress = reinterpret_cast<uint64_t>(address);
    return descriptor;
}

inline std::vector<uint32_t> SurfaceWords(uint32_t slot, uint32_t source, const wire::DestDescriptor &descriptor) {
    return WordsOf(wire::SetSurfaceBlock{slot, source, wire::kPlainDestinationPipeCode, 0, descriptor});
}

// The host's interrupt event, registered with the board.
struct Interrupt : EventFd {
    explicit Interrupt(DspHost &host) {
        int fd = Fd();
        wire::EventRecord64 record{fd, 1, {}};
        if (host.Client().Call(wire::IOCTL_DM642_SET_EVENT64, record, 0, std::span<const int>(&fd, 1)).error !=
            wire::kErrorSuccess)
            throw std::runtime_error("event not registered");
    }
};

// Waits for the next event's interrupt and takes the event; empty when none comes in time.
inline std::optional<std::pair<uint32_t, wire::FrameDoneEvent>> NextEvent(DspHost &host, const Interrupt &interrupt) {
    if (!interrupt.WaitSignalled()) return std::nullopt;
    interrupt.Take();
    uint32_t code = host.Word(wire::kEventCode);
    wire::FrameDoneEvent event;
    std::vector<uint8_t> bytes = host.Read(wire::kEventPayload, sizeof event);
    std::memcpy(&event, bytes.data(), sizeof event);
    if (!host.TakeEvent()) return std::nullopt;
    return std::pair{code, event};
}

inline bool Release(DspHost &host, uint32_t surfaceId) {
    return host.Command(wire::CMD_RELEASE_SURFACE, std::vector<uint32_t>{surfaceId})->front() == 0;
}

}  // namespace korvo::test
