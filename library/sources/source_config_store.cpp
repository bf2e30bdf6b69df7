/*
 * Keeps video configuration records in a list under one mutex, seeded from the built-in table at
 * construction. Every public method takes the lock itself and copies records in or out. Lookups go
 * through Lookup, which scans for the first entry with the identifier.
 */
#include "sources/source_config_store.h"

#include "platform/guid.h"
#include "sources/builtin_source_configs.h"

#include <algorithm>
#include <cstring>

namespace korvo {

SourceConfigStore::SourceConfigStore() {
    // Each Add takes the lock on its own, and entries keep the table's order.
    for (const BuiltinSourceConfig &builtin : BuiltinSourceConfigs()) Add(builtin.id, builtin.video);
}

void SourceConfigStore::Add(const GUID &id, const KvVideoConfig &video) {
    platform::MutexLock guard(lock_);
    // Pipe slots start zeroed, so every block's length word is 0 and each slot starts empty.
    entries_.push_back(Entry{video, id, {}});
}

std::optional<GUID> SourceConfigStore::Create(const KvVideoConfig &video) {
    auto bytes = platform::CreateGuid();
    if (!bytes) return std::nullopt;
    GUID id;
    // Copies sizeof(GUID) bytes of the made identifier as they lie in memory.
    std::memcpy(&id, bytes->data(), sizeof id);
    // Add takes the lock itself, so Create must not hold it here.
    Add(id, video);
    return id;
}

bool SourceConfigStore::Remove(const GUID &id) {
    platform::MutexLock guard(lock_);
    auto it = Lookup(id);
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

std::optional<KvVideoConfig> SourceConfigStore::Find(const GUID &id) const {
    platform::MutexLock guard(lock_);
    auto entry = Lookup(id);
    if (entry == entries_.end()) return std::nullopt;
    return entry->video;
}

std::optional<PipeSlot> SourceConfigStore::GetPipe(const GUID &id, unsigned slot) const {
    // The slot is checked before locking, so an out-of-range slot never waits on the mutex.
    if (slot >= kPipeSlots) return std::nullopt;
    platform::MutexLock guard(lock_);
    auto entry = Lookup(id);
    if (entry == entries_.end()) return std::nullopt;
    return entry->pipes[slot];
}

bool SourceConfigStore::SetPipe(const GUID &id, unsigned slot, const GUID &pipe, const uint32_t *block) {
    if (slot >= kPipeSlots || !block) return false;
    uint32_t length = block[0];
    // A length of 8 copies the header and one more word, a length of 2 is refused as shorter than
    // the header word, and 228 is refused as over 224.
    if (length > PipeSlot::kBlockBytes || (length != 0 && length < sizeof(uint32_t))) return false;
    platform::MutexLock guard(lock_);
    auto entry = Lookup(id);
    if (entry == entries_.end()) return false;
    PipeSlot &target = entry->pipes[slot];
    target.pipe = pipe;
    // Zeroing first clears what remains of a longer earlier block; with a length of 0 nothing is
    // copied and the slot ends empty.
    target.block.fill(0);
    std::memcpy(target.block.data(), block, length);
    return true;
}

std::list<SourceConfigStore::Entry>::iterator SourceConfigStore::Lookup(const GUID &id) {
    // A linear scan, so an identifier added twice answers with its earlier entry until that one is
    // removed.
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.id == id; });
}

std::list<SourceConfigStore::Entry>::const_iterator SourceConfigStore::Lookup(const GUID &id) const {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.id == id; });
}

}  // namespace korvo
