/*
 * Locks user buffers for paged transfers. Each page gets a bus page frame, recycled or fresh from
 * a counter, and the frame list is written into the start of the buffer in its owner process. A
 * map from frame to handle and page index lets the bus find any frame's process page. One mutex
 * guards the locks, that index and the frame pool.
 */
#include "bus/page_locks.h"

#include <sys/uio.h>

#include <algorithm>

namespace korvo::emulator {
namespace {

// True only when every byte of the list reached the owner process.
bool WriteFrameList(pid_t pid, uint64_t address, const std::vector<uint32_t> &frames) {
    size_t bytes = frames.size() * sizeof(uint32_t);
    iovec local{const_cast<uint32_t *>(frames.data()), bytes};
    iovec remote{reinterpret_cast<void *>(address), bytes};
    return process_vm_writev(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(bytes);
}

}  // namespace

void PageLocks::Lock(uint64_t connection, pid_t pid, wire::PageLockRecord &record) {
    uint64_t offset = record.userAddress % kPageSize;
    // Pages touched, partial first and last included: userAddress 0x1064 and length 8192 give
    // offset 100 and (100 + 8192 + 4095) / 4096 = 3 pages, 3996 bytes of them in the first.
    uint64_t pageCount = (offset + record.length + kPageSize - 1) / kPageSize;
    record.firstPageBytes = static_cast<uint32_t>(std::min<uint64_t>(kPageSize - offset, record.length));
    record.pageSize = kPageSize;
    record.pageCount = static_cast<uint32_t>(pageCount);
    record.failed = 0;

    std::lock_guard lock(mutex_);
    record.handle = nextHandle_++;
    PageLock entry{connection, pid, record.userAddress, record.length, {}};
    std::optional<std::vector<uint32_t>> frames;
    // The buffer must hold its own frame list, 4 bytes per page; otherwise no frames are taken.
    if (pageCount * sizeof(uint32_t) <= record.length) frames = TakeFrames(record.pageCount);
    if (frames && WriteFrameList(pid, record.userAddress, *frames)) {
        entry.frames = std::move(*frames);
        Index(record.handle, entry.frames);
    } else {
        // Frames taken for a list that could not be written go back to the pool.
        if (frames) ReturnFrames(*frames);
        record.failed = 1;
    }
    // The entry is stored even on failure, without frames, so the handle can still be unlocked.
    locks_.emplace(record.handle, std::move(entry));
}

bool PageLocks::Unlock(uint64_t connection, uint64_t handle) {
    std::lock_guard lock(mutex_);
    auto found = locks_.find(handle);
    // A handle of another connection is treated like an unknown one.
    if (found == locks_.end() || found->second.connection != connection) return false;
    Unindex(found->second.frames);
    ReturnFrames(found->second.frames);
    locks_.erase(found);
    return true;
}

void PageLocks::UnlockAll(uint64_t connection) {
    std::lock_guard lock(mutex_);
    std::erase_if(locks_, [&](const auto &entry) {
        if (entry.second.connection != connection) return false;
        Unindex(entry.second.frames);
        ReturnFrames(entry.second.frames);
        return true;
    });
}

std::optional<LockedPage> PageLocks::FindPage(uint32_t frame) {
    std::lock_guard lock(mutex_);
    auto found = frameIndex_.find(frame);
    if (found == frameIndex_.end()) return std::nullopt;
    const PageLock &entry = locks_.at(found->second.first);
    uint64_t firstPage = entry.address - entry.address % kPageSize;
    // The buffer's first page plus the frame's index: a buffer at 0x10064 and index 2 give
    // 0x12000.
    return LockedPage{entry.pid, firstPage + uint64_t{found->second.second} * kPageSize};
}

void PageLocks::Index(uint64_t handle, const std::vector<uint32_t> &frames) {
    for (uint32_t index = 0; index < frames.size(); ++index) frameIndex_[frames[index]] = {handle, index};
}

void PageLocks::Unindex(const std::vector<uint32_t> &frames) {
    for (uint32_t frame : frames) frameIndex_.erase(frame);
}

std::optional<std::vector<uint32_t>> PageLocks::TakeFrames(uint32_t count) {
    // Fails before taking anything when recycled and never-issued frames together fall short;
    // recycled ones are used first.
    if (count > freeFrames_.size() + (kEndFrame - nextFrame_)) return std::nullopt;
    std::vector<uint32_t> frames;
    frames.reserve(count);
    while (frames.size() < count && !freeFrames_.empty()) {
        frames.push_back(freeFrames_.back());
        freeFrames_.pop_back();
    }
    while (frames.size() < count) frames.push_back(nextFrame_++);
    return frames;
}

void PageLocks::ReturnFrames(const std::vector<uint32_t> &frames) {
    freeFrames_.insert(freeFrames_.end(), frames.begin(), frames.end());
}

}  // namespace korvo::emulator
