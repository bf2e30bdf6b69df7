// The process's source configurations: video configuration records named by GUID, each with
// four pipe slots.
#pragma once

#include "core/com.h"
#include "platform/mutex.h"
#include "sources/video_config.h"

#include <array>
#include <list>
#include <optional>

namespace korvo {

// A pipe attached to a source configuration. The parameter block describes itself: its first
// 32-bit word is its length in bytes, header included; 0 means the slot is empty.
struct PipeSlot {
    static constexpr uint32_t kBlockBytes = 224;

    GUID pipe{};
    std::array<uint32_t, kBlockBytes / 4> block{};

    uint32_t Length() const { return block[0]; }
};

class SourceConfigStore {
public:
    static constexpr unsigned kPipeSlots = 4;

    // Filled with the built-in configurations.
    SourceConfigStore();

    // Appends an entry; an identifier already present keeps answering with the earlier entry.
    void Add(const GUID &id, const KvVideoConfig &video) EXCLUDES(lock_);
    // Appends an entry under a new identifier; empty when no identifier could be made.
    std::optional<GUID> Create(const KvVideoConfig &video) EXCLUDES(lock_);
    // Removes the first entry with this identifier; false when there is none.
    bool Remove(const GUID &id) EXCLUDES(lock_);
    std::optional<KvVideoConfig> Find(const GUID &id) const EXCLUDES(lock_);
    std::optional<PipeSlot> GetPipe(const GUID &id, unsigned slot) const EXCLUDES(lock_);
    // Refuses a slot out of range, a block longer than its slot or shorter than its own
    // length word (a length of 0 empties the slot), and an unknown identifier.
    bool SetPipe(const GUID &id, unsigned slot, const GUID &pipe, const uint32_t *block) EXCLUDES(lock_);

private:
    struct Entry {
        KvVideoConfig video;
        GUID id;
        std::array<PipeSlot, kPipeSlots> pipes;
    };

    // The first entry with this identifier, or the end.
    std::list<Entry>::iterator Lookup(const GUID &id) REQUIRES(lock_);
    std::list<Entry>::const_iterator Lookup(const GUID &id) const REQUIRES(lock_);

    // Applications and the boards' service threads (their callbacks) reach the store at
    // once. A leaf: entries are copied in and out under it, nothing else runs.
    mutable platform::Mutex lock_;
    std::list<Entry> entries_ GUARDED_BY(lock_);
};

// The store of this process (exists from library load to unload).
SourceConfigStore &SourceConfigs();

}  // namespace korvo
