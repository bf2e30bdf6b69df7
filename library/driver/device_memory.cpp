/*
 * Keeps the process's device memory as one list of pieces, each a bus range mapped one to one into
 * the process, guarded by a single mutex. LoadBlocks fills the list from two sources: the legacy
 * memory device's lent blocks and the common buffers of one shared kernel channel on board 0. A
 * source counts as loaded only after it answers, so a failed source is asked again on the next
 * call. AllocateBlock carves first fit from the start of a free piece and registers an
 * IDeviceMemory in the handle table. FreeAllocation goes from that handle back to a bus address,
 * and FreeBlock marks the piece free and merges it with free neighbours.
 */
#include "driver/device_memory.h"

#include "core/debug_print.h"
#include "core/handle_manager.h"

#include <korvo_wire/endpoint.h>
#include <korvo_wire/requests.h>

#include <algorithm>

namespace korvo {
namespace {

// Copied into every allocation; kvFreeDeviceMemory gives back only blocks that carry it.
constexpr uint32_t kListTag = 0;
// At most this many common buffers are asked for; the channel is told this capacity and may report
// fewer.
constexpr uint32_t kCommonBufferCapacity = 16;
constexpr uint32_t kNoTranslation = 0xFFFFFFFF;

// A pointer as an integer for the %08lx debug format.
unsigned long AddressText(const void *user) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(user)); }

// Addresses the driver hands over in its 32-bit fields.
uint8_t *FromDriverAddress(uint32_t address) { return reinterpret_cast<uint8_t *>(uintptr_t{address}); }

// Example: first phys 0x1000 user 0x5000 len 0x100 and second phys 0x1100 user 0x5100 give true;
// second at user 0x7000 gives false.
bool EndsWhereStarts(const MemoryBlock &first, const MemoryBlock &second) {
    return first.physical + first.length == second.physical && first.user + first.length == second.user;
}

}  // namespace

HRESULT CDeviceMemoryBlockBase::GetPhysicalAddress(uint32_t *physical, uint32_t *length) {
    if (physical) *physical = physical_;
    if (length) *length = length_;
    return S_OK;
}

HRESULT CDeviceMemoryBlockBase::Lock(void **user) {
    if (!user) return E_POINTER;
    *user = user_;
    return S_OK;
}

HRESULT CDeviceMemoryBlockBase::GetTag(uint32_t *tag) {
    if (!tag) return E_POINTER;
    *tag = tag_;
    return S_OK;
}

// Runs without taking lock_. The list is cleared before the legacy blocks are released, so no
// piece outlives its memory. Only legacy blocks are released; the common buffers belong to the
// channel, which is closed last. legacy_ is open whenever legacyBlocks_ is non-empty, because
// CloseLegacyDevice keeps it open then.
DeviceMemoryManager::~DeviceMemoryManager() {
    DebugPrint("Dumping physical memory blocks\n");
    for (const MemoryBlock &block : blocks_)
        DebugPrint("phys %08x user %08lx len %u\n", block.physical, AddressText(block.user), block.length);
    blocks_.clear();
    // The driver is given back each block by its user address in a 32-bit field.
    for (uint8_t *user : legacyBlocks_) {
        wire::TranslateRecord release{uint32_t(reinterpret_cast<uintptr_t>(user)), 0, 0};
        legacy_->Control(wire::IOCTL_MEMDEV_RELEASE_BLOCK, &release, sizeof release, nullptr, 0);
    }
    legacyBlocks_.clear();
    if (channel_) channel_->Close();
    channel_.reset();
    legacy_.reset();
}

bool DeviceMemoryManager::OpenLegacyDevice() {
    platform::MutexLock guard(lock_);
    return OpenLegacyDeviceLocked();
}

// Opens at most once; a refusal text is printed whenever the open reports one.
bool DeviceMemoryManager::OpenLegacyDeviceLocked() {
    if (legacy_) return true;
    std::string refusal;
    legacy_ = platform::DeviceFile::Open(wire::kLegacyMemoryEndpoint, nullptr, &refusal);
    if (!refusal.empty()) DebugPrint("Memory device %s refused: %s\n", wire::kLegacyMemoryEndpoint, refusal.c_str());
    return legacy_ != nullptr;
}

void DeviceMemoryManager::CloseLegacyDevice() {
    platform::MutexLock guard(lock_);
    if (legacyBlocks_.empty()) legacy_.reset();
}

platform::DeviceFile *DeviceMemoryManager::LegacyDevice() {
    platform::MutexLock guard(lock_);
    return legacy_.get();
}

// Each source is skipped once its flag is set, so repeated calls add no duplicate pieces.
void DeviceMemoryManager::LoadBlocks() {
    platform::MutexLock guard(lock_);
    if (!legacyLoaded_) LoadLegacyBlocks();
    if (!commonLoaded_) LoadCommonBuffers();
}

// The device may have been absent when the library loaded, so it is looked for again.
void DeviceMemoryManager::LoadLegacyBlocks() {
    if (!OpenLegacyDeviceLocked()) return;
    // The reply has room for eight words; only the first, the block count, is used.
    uint32_t count[8] = {};
    // An answered count marks the legacy source loaded even if every block query then fails.
    if (legacy_->Control(wire::IOCTL_MEMDEV_GET_BLOCK_COUNT, nullptr, 0, count, sizeof count) == 0) {
        legacyLoaded_ = true;
        for (uint32_t index = 0; index < count[0]; ++index) {
            // The block's index goes in the fourth field of the request; the same record receives
            // the answer.
            wire::MemoryBlockRecord record{{0, 0, 0, index}, {}};
            bool got =
                legacy_->Control(wire::IOCTL_MEMDEV_GET_BLOCK, &record, sizeof record, &record, sizeof record) == 0;
            DebugPrint("Adding memory block %08x\n", record.block.physicalAddress);
            // A failed query or a zero bus address skips that index without ending the loop.
            if (!got || !record.block.physicalAddress) continue;
            AddMemoryBlockLocked(record.block.physicalAddress, FromDriverAddress(record.block.userAddress),
                                 record.block.length);
            legacyBlocks_.push_back(FromDriverAddress(record.block.userAddress));
        }
        return;
    }
    // An older driver lends one block and cannot count.
    wire::CommonBufferRecord one{};
    // The short record size is the older driver's form. On failure or a zero address legacyLoaded_
    // stays false, so the next LoadBlocks tries again.
    if (legacy_->Control(wire::IOCTL_MEMDEV_GET_BLOCK, &one, wire::kShortCommonBufferRecordSize, &one,
                         wire::kShortCommonBufferRecordSize) != 0 ||
        !one.physicalAddress)
        return;
    legacyLoaded_ = true;
    AddMemoryBlockLocked(one.physicalAddress, FromDriverAddress(one.userAddress), one.length);
    legacyBlocks_.push_back(FromDriverAddress(one.userAddress));
}

void DeviceMemoryManager::LoadCommonBuffers() {
    IKernelInterface2 *channel = SharedChannel();
    if (!channel) return;
    uint32_t physical[kCommonBufferCapacity] = {}, length[kCommonBufferCapacity] = {};
    void *user[kCommonBufferCapacity] = {};
    uint32_t count = kCommonBufferCapacity;
    // count goes in as the capacity and comes back as the number reported.
    if (Failed(channel->GetCommonBuffers(physical, user, length, &count))) return;
    commonLoaded_ = true;
    DebugPrint("642 memory manager phys %08x virt %08lx len %08x count %d\n", physical[0], AddressText(user[0]),
               length[0], int(count));
    // Bounded by the capacity even if a larger count comes back; entries with a zero bus address
    // are skipped.
    for (uint32_t i = 0; i < std::min(count, kCommonBufferCapacity); ++i)
        if (physical[i]) AddMemoryBlockLocked(physical[i], user[i], length[i]);
}

// One channel on board 0 serves the whole process; its mapping holds the common buffers.
IKernelInterface2 *DeviceMemoryManager::SharedChannel() {
    // Once open, the channel is reused; a failed create or open leaves channel_ empty, so the next
    // caller tries again.
    if (channel_) return channel_.get();
    ComPtr<IKernelInterface2> channel;
    if (Failed(CreateKernelInterface(IID_IKernelInterface2, channel.put_void())) || Failed(channel->Open(0)))
        return nullptr;
    channel_ = channel;
    return channel_.get();
}

void DeviceMemoryManager::AddMemoryBlock(uint32_t physical, void *user, uint32_t length) {
    platform::MutexLock guard(lock_);
    AddMemoryBlockLocked(physical, user, length);
}

// Appended free at the end, without merging into or checking against existing pieces.
void DeviceMemoryManager::AddMemoryBlockLocked(uint32_t physical, void *user, uint32_t length) {
    DebugPrint("AddMemoryBlock(%08x, %08lx, %08x)\n", physical, AddressText(user), length);
    blocks_.push_back({physical, static_cast<uint8_t *>(user), length, false});
}

// Example: a free piece phys 0x1000 user 0x5000 len 0x3000 and a request for 0x1000 give an in-use
// piece {0x1000, 0x5000, 0x1000} before it and leave the free piece at phys 0x2000 user 0x6000 len
// 0x2000.
KvHandle DeviceMemoryManager::AllocateBlock(uint32_t length) {
    // An allocation of no bytes would start where the next one starts and could be freed
    // in its place.
    if (length == 0) return 0;
    platform::MutexLock guard(lock_);
    auto free = std::find_if(blocks_.begin(), blocks_.end(),
                             [&](const MemoryBlock &b) { return !b.inUse && b.length >= length; });
    if (free == blocks_.end()) return 0;

    // Everything that can fail comes before the list changes.
    std::list<MemoryBlock> piece{{free->physical, free->user, length, true}};
    // kListTag lets FreeAllocation recognise the object as one of this list's allocations.
    auto *object = new CDeviceMemoryBlockBase(free->physical, free->user, length, kListTag);
    auto memory = ComPtr<IDeviceMemory>::Share(object);
    KvHandle handle = HandleTable().AddHandle(memory.get());
    // After the handle is added, the reference is detached from memory, so it stays with the
    // handle table's entry.
    memory.detach();

    // Split from the start; a remainder of no bytes stays in the list.
    blocks_.splice(free, piece);
    free->physical += length;
    free->user += length;
    free->length -= length;
    const MemoryBlock &taken = *std::prev(free);
    DebugPrint("Allocating memory block len %u phys %08x user %08lx\n", length, taken.physical,
               AddressText(taken.user));
    return handle;
}

// E_FAIL when no allocation starts at that bus address; free pieces are never matched.
HRESULT DeviceMemoryManager::FreeBlock(uint32_t physical) {
    platform::MutexLock guard(lock_);
    // Only an allocation is looked for: a free remainder of no bytes may start at the same
    // bus address as the block that follows it.
    auto block = std::find_if(blocks_.begin(), blocks_.end(),
                              [&](const MemoryBlock &b) { return b.inUse && b.physical == physical; });
    if (block == blocks_.end()) return E_FAIL;
    DebugPrint("Freeing memory block len %u user %08lx phys %08x\n", block->length, AddressText(block->user),
               block->physical);

    // Neighbours merge only when they follow each other both on the bus and in the process:
    // blocks from different sources may touch on the bus and lie apart in the process.
    if (block != blocks_.begin()) {
        auto previous = std::prev(block);
        // Example: a free previous piece at 0x1000 len 0x100 and this one at 0x1100 len 0x200
        // become one piece at 0x1000 len 0x300. block then points at the merged piece, so the
        // next-neighbour check extends it.
        if (!previous->inUse && EndsWhereStarts(*previous, *block)) {
            previous->length += block->length;
            DebugPrint("Consolidating prev memory block prev phys %08x prev len %u cur phys %08x\n", previous->physical,
                       previous->length, block->physical);
            blocks_.erase(block);
            block = previous;
        }
    }
    auto next = std::next(block);
    if (next != blocks_.end() && !next->inUse && EndsWhereStarts(*block, *next)) {
        DebugPrint("Consolidating next memory block next phys %08x next len %u cur phys %08x\n", next->physical,
                   next->length, block->physical);
        block->length += next->length;
        blocks_.erase(next);
    }
    // Cleared last: after a merge with the previous piece, that piece was already free.
    block->inUse = false;
    return S_OK;
}

// Searches free and in-use pieces alike. Example: a piece at user 0x5000 phys 0x1000 len 0x1000
// maps user 0x5800 to 0x1800 with 0x800 left; a length of 0x900 from there fails.
HRESULT DeviceMemoryManager::TranslateUserRange(const void *user, uint32_t length, uint32_t *physical,
                                                uint32_t *bytesLeft) {
    if (!physical || !bytesLeft) return E_POINTER;
    platform::MutexLock guard(lock_);
    const auto address = reinterpret_cast<uintptr_t>(user);
    auto block = std::find_if(blocks_.begin(), blocks_.end(), [&](const MemoryBlock &b) {
        auto start = reinterpret_cast<uintptr_t>(b.user);
        return start <= address && address - start < b.length;
    });
    if (block == blocks_.end()) return E_FAIL;
    const uintptr_t offset = address - reinterpret_cast<uintptr_t>(block->user);
    // offset is pointer-wide, so adding a 32-bit length does not wrap before the comparison.
    if (offset + length > block->length) return E_FAIL;
    *physical = block->physical + uint32_t(offset);
    *bytesLeft = block->length - uint32_t(offset);
    return S_OK;
}

uint32_t DeviceMemoryManager::TranslateDriverBuffer(const void *user, uint32_t length) {
    const auto address = reinterpret_cast<uintptr_t>(user);
    // The request carries a 32-bit address; a higher one is not the driver's to translate.
    if (address > UINT32_MAX) return kNoTranslation;
    platform::MutexLock guard(lock_);
    if (!legacy_) return kNoTranslation;
    wire::TranslateRecord record{uint32_t(address), length, 0};
    // The record carries the address out and the physical address back.
    if (legacy_->Control(wire::IOCTL_MEMDEV_TRANSLATE, &record, sizeof record, &record, sizeof record) != 0)
        return kNoTranslation;
    return record.physicalAddress;
}

KvHandle DeviceMemoryManager::Allocate(uint32_t length) {
    LoadBlocks();
    return AllocateBlock(length);
}

// The handle is destroyed only after FreeBlock succeeds; a failed free leaves the handle and its
// object in place.
HRESULT DeviceMemoryManager::FreeAllocation(KvHandle handle) {
    auto memory = InterfaceFromHandle<IDeviceMemory>(handle, IID_IDeviceMemory);
    if (!memory) return E_FAIL;
    uint32_t tag = 0, physical = 0;
    // A tag other than kListTag means the object was not carved from this list.
    if (Failed(memory->GetTag(&tag)) || tag != kListTag) return E_FAIL;
    if (Failed(memory->GetPhysicalAddress(&physical, nullptr))) return E_FAIL;
    if (HRESULT hr = FreeBlock(physical); Failed(hr)) return hr;
    memory.reset();
    HandleTable().DestroyHandle(handle);
    return S_OK;
}

std::vector<MemoryBlock> DeviceMemoryManager::Blocks() {
    platform::MutexLock guard(lock_);
    // Copied under the lock so the caller gets a consistent list.
    return {blocks_.begin(), blocks_.end()};
}

}  // namespace korvo
