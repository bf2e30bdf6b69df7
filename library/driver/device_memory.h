// Device memory: host memory whose bus address the boards can be told. The driver lends a
// few physically contiguous blocks, already mapped into the process; the manager carves
// allocations out of them, takes freed pieces back and translates addresses inside them.
#pragma once

#include "core/com_object.h"
#include "driver/kernel_interface.h"
#include "platform/device_io.h"
#include "platform/mutex.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace korvo {

// One allocation. Destinations and the FPGA programming reach their memory through it.
struct IDeviceMemory : IUnknown {
    // Either out pointer may be null.
    virtual HRESULT GetPhysicalAddress(uint32_t *physical, uint32_t *length) = 0;
    virtual HRESULT Lock(void **user) = 0;
    // The memory stays mapped for the block's life, so there is nothing to undo.
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetTag(uint32_t *tag) = 0;
};

// A piece of a block: bus addresses physical ... physical + length - 1 are the process's
// addresses user ... user + length - 1, one to one.
struct MemoryBlock {
    uint32_t physical;
    uint8_t *user;
    uint32_t length;
    bool inUse;
};

class CDeviceMemoryBlockBase final : public ComObject<Implements<IDeviceMemory, IID_IDeviceMemory>> {
public:
    CDeviceMemoryBlockBase(uint32_t physical, uint8_t *user, uint32_t length, uint32_t tag)
        : physical_(physical), user_(user), length_(length), tag_(tag) {}

    HRESULT GetPhysicalAddress(uint32_t *physical, uint32_t *length) override;
    HRESULT Lock(void **user) override;
    HRESULT Unlock() override { return S_OK; }
    HRESULT GetTag(uint32_t *tag) override;

private:
    uint32_t physical_;
    uint8_t *user_;
    uint32_t length_;
    uint32_t tag_;
};

class DeviceMemoryManager {
public:
    // Starts with an empty list and touches no device; LoadBlocks collects the blocks.
    DeviceMemoryManager() = default;
    // Gives the blocks of the legacy memory device back and closes both devices.
    ~DeviceMemoryManager();
    DeviceMemoryManager(const DeviceMemoryManager &) = delete;
    DeviceMemoryManager &operator=(const DeviceMemoryManager &) = delete;

    // Opens the legacy memory device unless it is open; true when it is open.
    bool OpenLegacyDevice() EXCLUDES(lock_);
    // Closes it, unless blocks it lent are in the list: their memory is its mapping.
    void CloseLegacyDevice() EXCLUDES(lock_);
    // The open legacy memory device, or null.
    platform::DeviceFile *LegacyDevice() EXCLUDES(lock_);

    // Collects the blocks of the legacy memory device and the driver's common buffers;
    // a source that fails is tried again by the next call.
    void LoadBlocks() EXCLUDES(lock_);
    void AddMemoryBlock(uint32_t physical, void *user, uint32_t length) EXCLUDES(lock_);
    // First fit; the handle of a new IDeviceMemory, or 0 (also for no bytes).
    KvHandle AllocateBlock(uint32_t length) EXCLUDES(lock_);
    HRESULT FreeBlock(uint32_t physical) EXCLUDES(lock_);
    // The bus address of `user` and the bytes from there to the end of its piece; fails
    // unless the whole range lies inside one piece.
    HRESULT TranslateUserRange(const void *user, uint32_t length, uint32_t *physical, uint32_t *bytesLeft)
        EXCLUDES(lock_);
    // Asks the legacy memory device; 0xFFFFFFFF when it cannot answer.
    uint32_t TranslateDriverBuffer(const void *user, uint32_t length) EXCLUDES(lock_);

    // LoadBlocks, then AllocateBlock.
    KvHandle Allocate(uint32_t length) EXCLUDES(lock_);
    // Frees the allocation behind `handle` and deletes the handle.
    HRESULT FreeAllocation(KvHandle handle) EXCLUDES(lock_);

    // A copy of the list, in order.
    std::vector<MemoryBlock> Blocks() EXCLUDES(lock_);

private:
    bool OpenLegacyDeviceLocked() REQUIRES(lock_);
    void AddMemoryBlockLocked(uint32_t physical, void *user, uint32_t length) REQUIRES(lock_);
    void LoadLegacyBlocks() REQUIRES(lock_);
    void LoadCommonBuffers() REQUIRES(lock_);
    IKernelInterface2 *SharedChannel() REQUIRES(lock_);

    // Several application threads allocate and free at once. Held while loading talks to
    // the legacy device and opens the shared channel, and while an allocation gets its
    // handle (the handle table's lock is taken under it).
    platform::Mutex lock_;
    std::list<MemoryBlock> blocks_ GUARDED_BY(lock_);
    std::unique_ptr<platform::DeviceFile> legacy_ GUARDED_BY(lock_);
    std::vector<uint8_t *> legacyBlocks_ GUARDED_BY(lock_);  // user addresses, given back at unload
    bool legacyLoaded_ GUARDED_BY(lock_) = false;
    bool commonLoaded_ GUARDED_BY(lock_) = false;
    ComPtr<IKernelInterface2> channel_ GUARDED_BY(lock_);
};

// The manager of this process (exists from library load to unload).
DeviceMemoryManager &DeviceMemory();

}  // namespace korvo
