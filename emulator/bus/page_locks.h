// Host buffers locked for paged transfers. Each locked page gets a 32-bit bus page
// frame of its own; the frame list goes into the first words of the buffer itself,
// and the board later writes into those pages with process_vm_writev.
#pragma once

#include <korvo_wire/requests.h>

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace korvo::emulator {

struct PageLock {
    uint64_t connection;
    pid_t pid;
    uint64_t address;
    uint32_t length;
    std::vector<uint32_t> frames;
};

// A locked page as the board reaches it: the owner process and the page's address there.
struct LockedPage {
    pid_t pid;
    uint64_t address;
};

class PageLocks {
public:
    static constexpr uint32_t kPageSize = 4096;
    // Frames from 1 GiB up to 4 GiB, clear of the common buffers and memory blocks.
    static constexpr uint32_t kFirstFrame = 0x40000;
    static constexpr uint32_t kEndFrame = 0x100000;

    // Fills the out fields of `record` (in: userAddress, length). A buffer too small
    // for its frame list, or one the owner's memory cannot take, is answered with
    // `failed` set and a handle that holds no pages.
    void Lock(uint64_t connection, pid_t pid, wire::PageLockRecord &record);
    bool Unlock(uint64_t connection, uint64_t handle);
    void UnlockAll(uint64_t connection);

    // The page that bus page frame `frame` stands for; empty when no lock holds it.
    std::optional<LockedPage> FindPage(uint32_t frame);

private:
    std::optional<std::vector<uint32_t>> TakeFrames(uint32_t count);
    void ReturnFrames(const std::vector<uint32_t> &frames);

    std::mutex mutex_;
    // Which lock holds a frame, and the page's index in it: the board looks up every page
    // of a buffer when a surface is set.
    void Index(uint64_t handle, const std::vector<uint32_t> &frames);
    void Unindex(const std::vector<uint32_t> &frames);

    std::map<uint64_t, PageLock> locks_;
    std::map<uint32_t, std::pair<uint64_t, uint32_t>> frameIndex_;
    uint64_t nextHandle_ = 1;
    uint32_t nextFrame_ = kFirstFrame;
    std::vector<uint32_t> freeFrames_;
};

}  // namespace korvo::emulator
