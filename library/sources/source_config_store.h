// The process's source configurations: video configuration records named by GUID, each with
// four pipe slots.
#pragma once

#include "core/com.h"
#include "sources/video_config.h"

#include <array>
#include <list>
#include <mutex>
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
    void Add(const GUID &id, const KvVideoConfig &video);
    // Appends an entry under a new identifier; empty when no identifier could be made.
    std::optional<GUID> Create(const KvVideoConfig &video);
    // Removes the first entry with this identifier; false when there is none.
    bool Remove(const GUID &id);
    std::optional<KvVideoConfig> Find(const GUID &id) const;
    std::optional<PipeSlot> GetPipe(const GUID &id, unsigned slot) const;
    // Refuses a slot out of range, a block longer than its slot or shorter than its own
    // length word (a length of 0 empties the slot), and an unknown identifier.
    bool SetPipe(const GUID &id, unsigned slot, const GUID &pipe, const uint32_t *block);

private:
    struct Entry {
        KvVideoConfig video;
        GUID id;
        std::array<PipeSlot, kPipeSlots> pipes;
    };

    // The first entry with this identifier, or the end; the caller holds the lock.
    std::list<Entry>::iterator Lookup(const GUID &id);
    std::list<Entry>::const_iterator Lookup(const GUID &id) const;

    // Applications and the boards' service threads (their callbacks) reach the store at once.
    mutable std::mutex lock_;
    std::list<Entry> entries_;
};

// The store of this process (exists from library load to unload).
SourceConfigStore &SourceConfigs();

}  // namespace korvo
