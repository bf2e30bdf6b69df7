// The board's surfaces: connecting destinations and containers to its slots, describing
// them to the DSP, disconnecting them, and handing their buffers back.
#include "board/buffer_interfaces.h"
#include "board/dm642.h"
#include "core/debug_print.h"

#include <korvo_wire/mailbox.h>

namespace korvo {
namespace {

// The timeout for surface commands and the shorter one for the release command, in milliseconds.
constexpr uint32_t kSurfaceTimeoutMs = 10000;
constexpr uint32_t kReleaseTimeoutMs = 1000;

// A board pipe: a pipe that holds a surface slot of its own (the codec plug-in's do not).
ComPtr<IPipe2> BoardPipeOf(IUnknown *object, uint32_t *slot) {
    auto pipe = QueryAs<IPipe2>(object, IID_IPipe2);
    // A pipe whose GetSlot fails does not count as a board pipe, so it falls through to the
    // destination path.
    if (pipe && Succeeded(pipe->GetSlot(slot))) return pipe;
    return {};
}

bool SameObject(IUnknown *a, IUnknown *b) {
    auto identityA = QueryAs<IUnknown>(a, IID_IUnknown), identityB = QueryAs<IUnknown>(b, IID_IUnknown);
    // Compares COM identities. The answer is false when the first identity query yields nothing.
    return identityA && identityA.get() == identityB.get();
}

}  // namespace

std::optional<uint32_t> CDM642::TakeSlotLocked() {
    if (!slotTable_) return std::nullopt;
    std::optional<uint32_t> taken = slotTable_->Take();
    // Callers hold slotLock_. The local mark lets FreeSurfaceSlot tell the slots this board object
    // took from those it never took.
    if (taken) slotFree_[*taken] = false;
    return taken;
}

HRESULT CDM642::AllocateSurfaceSlot(uint32_t *slot) {
    if (!slot) return E_POINTER;
    platform::MutexLock guard(slotLock_);
    std::optional<uint32_t> taken = TakeSlotLocked();
    if (!taken) return E_FAIL;
    *slot = *taken;
    return S_OK;
}

HRESULT CDM642::FreeSurfaceSlot(uint32_t slot) {
    if (slot >= wire::kSurfaceSlots) return E_FAIL;
    platform::MutexLock guard(slotLock_);
    if (slotFree_[slot]) return S_OK;  // not taken here: nothing to give back
    slotFree_[slot] = true;
    // The local mark is set before the shared word is given back, both under slotLock_, so two
    // callers cannot give one slot back twice.
    if (slotTable_) slotTable_->Give(slot);
    return S_OK;
}

HRESULT CDM642::EndSurface(uint32_t slot) {
    if (slot >= wire::kSurfaceSlots) return E_FAIL;
    {
        platform::MutexLock guard(slotLock_);
        // A pipe keeps its slot across a disconnect: it only goes back from fed to held, ready for
        // another source, and nothing is freed.
        if (pipeSlots_[slot] != PipeSlot::kNone) {
            pipeSlots_[slot] = PipeSlot::kHeld;
            return S_OK;
        }
    }
    return FreeSurfaceSlot(slot);
}

HRESULT CDM642::Connect(IUnknown *destination, uint32_t *cookie) {
    // With a source attached, the connection goes through that source. Otherwise the board's
    // current input is the source.
    if (ISourceDescriptor *attached = attachedSources_.Last()) return attached->Connect(destination, cookie);
    return AttachDestination(kCurrentInputSource, destination, cookie);
}

HRESULT CDM642::PrepareDestination(IDestinationDescriptor5 *destination, wire::DestDescriptor *descriptor) {
    // On failure nothing stays locked. On success the caller owns the memory lock and must call
    // UnlockMemory when it undoes or disconnects.
    if (HRESULT hr = destination->LockMemory(static_cast<IBaseDevice6 *>(this), kLockForBoard); Failed(hr)) return hr;
    if (HRESULT hr = destination->GetDescriptor(descriptor); Failed(hr)) {
        destination->UnlockMemory();
        return hr;
    }
    ComPtr<IUnknown> memory;
    // Without a memory object, memoryId keeps whatever GetDescriptor wrote.
    if (Succeeded(destination->GetMemoryObject(memory.put()))) descriptor->memoryId = BoardBufferIdOf(memory.get());
    return S_OK;
}

HRESULT CDM642::SendEmptySurface(uint32_t slot) {
    // A block that carries only the slot clears that slot on the DSP. Disconnect and the container
    // rollback both use it.
    wire::SetSurfaceBlock block{};
    block.slot = slot;
    return SendCommandResult(wire::CMD_SET_SURFACE, &block, sizeof block, kSurfaceTimeoutMs, 0, nullptr);
}

HRESULT CDM642::AttachDestination(uint32_t source, IUnknown *destination, uint32_t *slot) {
    if (!destination || !slot) return E_POINTER;
    // The order of checks decides the path: a container first, then a board pipe, then a single
    // destination.
    if (auto container = QueryAs<IDestinationDescriptorContainer>(destination, IID_IDestinationDescriptorContainer))
        return AttachContainer(source, container.get(), slot);
    uint32_t pipeSlot = 0;
    if (auto pipe = BoardPipeOf(destination, &pipeSlot)) return AttachPipe(source, *pipe, pipeSlot, slot);
    auto dest = QueryAs<IDestinationDescriptor5>(destination, IID_IDestinationDescriptor5);
    if (!dest) return E_NOINTERFACE;

    wire::SetSurfaceBlock block{};
    if (HRESULT hr = PrepareDestination(dest.get(), &block.descriptor); Failed(hr)) return hr;
    DebugPrint("set surface command size %d (offset of memory ID %d)\n", int(sizeof block), int(wire::kMemoryIdOffset));
    uint32_t taken = 0;
    // The memory is prepared before a slot is taken, so a failed allocation only has to unlock it.
    if (Failed(AllocateSurfaceSlot(&taken))) {
        dest->UnlockMemory();
        return E_FAIL;
    }
    block.slot = taken;
    block.source = source;
    block.pipeCode = wire::kPlainDestinationPipeCode;
    // In the map first: a frame may complete as soon as the DSP has the surface.
    surfaces_.Add(taken, destination);
    dest->SetConnectedSlot(int32_t(taken));
    // On failure each step is undone in reverse: the map entry, the connected slot, the slot and
    // then the memory lock.
    if (Failed(SendCommandResult(wire::CMD_SET_SURFACE, &block, sizeof block, kSurfaceTimeoutMs, 0, nullptr))) {
        surfaces_.Take(taken);
        dest->SetConnectedSlot(-1);
        FreeSurfaceSlot(taken);
        dest->UnlockMemory();
        return E_FAIL;
    }
    *slot = taken;
    return S_OK;
}

HRESULT CDM642::AttachPipe(uint32_t source, IPipe2 &pipe, uint32_t pipeSlot, uint32_t *slot) {
    ComPtr<IUnknown> owner;
    GUID kind{};
    // The pipe must belong to this board, compared by COM identity. Its slot must be in range and
    // its GUID must map to a DSP pipe code.
    if (Failed(pipe.GetBoard(owner.put())) || !SameObject(owner.get(), static_cast<IBaseDevice6 *>(this)) ||
        Failed(pipe.GetPipeGuid(&kind)) || pipeSlot >= wire::kSurfaceSlots)
        return E_FAIL;
    std::optional<uint32_t> code = PipeCodeOf(kind);
    if (!code) return E_FAIL;
    {
        platform::MutexLock guard(slotLock_);
        // Only a pipe of this open board, and only one source at a time.
        if (pipeSlots_[pipeSlot] != PipeSlot::kHeld) return E_FAIL;
        // While a pipe slot is fed, a second AttachPipe on it fails until EndSurface sets it back
        // to held.
        pipeSlots_[pipeSlot] = PipeSlot::kFed;
    }
    wire::SetSurfaceBlock block{};
    DebugPrint("set surface command size %d (offset of memory ID %d)\n", int(sizeof block), int(wire::kMemoryIdOffset));
    block.slot = pipeSlot;
    block.source = source;
    block.pipeCode = *code;
    if (Failed(SendCommandResult(wire::CMD_SET_SURFACE, &block, sizeof block, kSurfaceTimeoutMs, 0, nullptr))) {
        platform::MutexLock guard(slotLock_);
        // The state is reverted only if it is still fed, because EndSurface may have changed it in
        // the meantime.
        if (pipeSlots_[pipeSlot] == PipeSlot::kFed) pipeSlots_[pipeSlot] = PipeSlot::kHeld;
        return E_FAIL;
    }
    *slot = pipeSlot;
    return S_OK;
}

HRESULT CDM642::AttachContainer(uint32_t source, IDestinationDescriptorContainer *container, uint32_t *slot) {
    uint32_t count = 0;
    // An empty container, or one whose count cannot be read, is refused before any slot is taken.
    if (Failed(container->GetCount(&count)) || count == 0) return E_FAIL;
    // The first member's flags choose how the DSP takes the members.
    ComPtr<IDestinationDescriptor5> first;
    wire::DestDescriptor firstDescriptor{};
    if (Failed(container->GetItem(first.put(), 0)) || Failed(first->GetDescriptor(&firstDescriptor))) return E_FAIL;
    uint32_t taken = 0;
    if (Failed(AllocateSurfaceSlot(&taken))) return E_FAIL;

    // Like a single destination, the container goes into the map before any command reaches the
    // DSP.
    surfaces_.Add(taken, container);
    std::vector<ComPtr<IDestinationDescriptor5>> prepared;
    // `told` says whether the DSP accepted the header; if it did, the slot is emptied there first.
    // Only members already prepared are reset and unlocked, and the slot is freed last.
    auto fail = [&](bool told) {
        if (told) SendEmptySurface(taken);
        surfaces_.Take(taken);
        for (auto &member : prepared) {
            member->SetConnectedSlot(-1);
            member->UnlockMemory();
        }
        FreeSurfaceSlot(taken);
        return E_FAIL;
    };

    wire::DestContainerBlock header{count, taken, source,
                                    (firstDescriptor.destFlags & wire::kDestFlagContainerMode6)
                                        ? wire::kContainerModeFlagged
                                        : wire::kContainerModeTurns};
    uint32_t result = 0;
    if (Failed(
            SendCommandResult(wire::CMD_SET_DEST_CONTAINER, &header, sizeof header, kSurfaceTimeoutMs, 0, &result)) ||
        int32_t(result) < 0)
        return fail(false);
    for (uint32_t i = 0; i < count; ++i) {
        ComPtr<IDestinationDescriptor5> member;
        if (Failed(container->GetItem(member.put(), i))) return fail(true);
        uint32_t pipeSlot = 0;
        // A pipe stage or a board pipe among the members aborts the whole container.
        if (QueryAs<IPipeStage>(member.get(), IID_IPipeStage) || BoardPipeOf(member.get(), &pipeSlot))
            return fail(true);
        wire::DestEntryBlock entry{i, taken, {}};
        if (Failed(PrepareDestination(member.get(), &entry.descriptor))) return fail(true);
        // The member is recorded as soon as its memory is locked, so a later failure also unlocks
        // it.
        prepared.push_back(member);
        member->SetConnectedSlot(int32_t(taken));
        entry.descriptor.surfaceSlot = taken;
        if (Failed(SendCommandResult(wire::CMD_SET_DEST_ENTRY, &entry, sizeof entry, kSurfaceTimeoutMs, 0, nullptr)))
            return fail(true);
    }
    *slot = taken;
    return S_OK;
}

HRESULT CDM642::Disconnect(uint32_t cookie) {
    // The outcome of the clear command is held back to the end, so the host-side cleanup runs even
    // when the DSP did not answer.
    HRESULT sent = SendEmptySurface(cookie);
    DebugPrint("Delete surface index %d\n", int(cookie));
    // EndSurface either frees the slot or sets a pipe's slot back to held. Only a cookie out of
    // range stops here.
    if (Failed(EndSurface(cookie))) return E_FAIL;
    // AttachPipe puts nothing in the map, so for a pipe slot Take finds no entry.
    ComPtr<IUnknown> connected = surfaces_.Take(cookie);
    if (auto container =
            QueryAs<IDestinationDescriptorContainer>(connected.get(), IID_IDestinationDescriptorContainer)) {
        uint32_t count = 0;
        // If GetCount fails, count stays 0: no member is reset, but UnlockAll still runs.
        container->GetCount(&count);
        for (uint32_t i = 0; i < count; ++i) {
            ComPtr<IDestinationDescriptor5> member;
            if (Succeeded(container->GetItem(member.put(), i))) member->SetConnectedSlot(-1);
        }
        container->UnlockAll();
    } else if (auto dest = QueryAs<IDestinationDescriptor5>(connected.get(), IID_IDestinationDescriptor5)) {
        dest->SetConnectedSlot(-1);
        dest->UnlockMemory();
    }
    return Failed(sent) ? E_FAIL : S_OK;
}

HRESULT CDM642::UpdateSurface(uint32_t slot, const wire::DestDescriptor *descriptor) {
    if (!descriptor) return E_POINTER;
    wire::SourceDestBlock block{slot, 0, *descriptor};
    return SendCommandResult(wire::CMD_SET_SOURCE_DEST, &block, sizeof block, kSurfaceTimeoutMs, 0, nullptr);
}

HRESULT CDM642::ReleaseSurface(uint32_t surfaceId, uint32_t *reply) {
    // The surface id itself is the whole parameter block.
    return SendCommandResult(wire::CMD_RELEASE_SURFACE, &surfaceId, sizeof surfaceId, kReleaseTimeoutMs, 0, reply);
}

HRESULT CDM642::UnlockDest(IUnknown *destination) {
    auto dest = QueryAs<IDestinationDescriptor5>(destination, IID_IDestinationDescriptor5);
    if (!dest) return E_NOINTERFACE;
    uint32_t surfaceId = 0;
    if (HRESULT hr = dest->GetSurfaceId(&surfaceId); Failed(hr)) return hr;
    uint32_t reply = 0;  // the DSP's answer does not change the outcome
    // Only a failed command is passed on to the caller.
    if (HRESULT hr = ReleaseSurface(surfaceId, &reply); Failed(hr)) return hr;
    return S_OK;
}

}  // namespace korvo
