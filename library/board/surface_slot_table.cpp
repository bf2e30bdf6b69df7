/*
 * Claims and returns a board's surface slots across processes through a named shared section that
 * holds one process id per slot. Open maps the section with one word per slot. Take, Give and
 * HeldByAnother then load or swap those words atomically, and a slot whose recorded process no
 * longer exists counts as free.
 */
#include "board/surface_slot_table.h"

#include <korvo_wire/surfaces.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace korvo {
namespace {

// Signal 0 only probes for the process. Only ESRCH counts as ended, so a permission error still
// counts as a live owner.
bool HasEnded(int32_t process) { return kill(process, 0) != 0 && errno == ESRCH; }

}  // namespace

std::unique_ptr<SurfaceSlotTable> SurfaceSlotTable::Open(const std::string &boardName) {
    auto section = platform::NamedSection::Open(boardName + " Surface Slots", wire::kSurfaceSlots * sizeof(int32_t));
    if (!section) return nullptr;
    return std::unique_ptr<SurfaceSlotTable>(new SurfaceSlotTable(std::move(section)));
}

std::optional<uint32_t> SurfaceSlotTable::Take() {
    const int32_t self = int32_t(getpid());
    // Every slot is one word that processes change by compare-and-swap only: no lock, and
    // nothing a process killed half way can leave inconsistent.
    for (uint32_t slot = 0; slot < wire::kSurfaceSlots; ++slot) {
        int32_t *owner = &Owners()[slot];
        int32_t seen = __atomic_load_n(owner, __ATOMIC_ACQUIRE);
        // Skips slots this process or a live process holds. If another process claims the slot
        // between the load and the swap, the swap fails and the loop moves on.
        if (seen != 0 && (seen == self || !HasEnded(seen))) continue;
        if (__atomic_compare_exchange_n(owner, &seen, self, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return slot;
    }
    return std::nullopt;
}

void SurfaceSlotTable::Give(uint32_t slot) {
    if (slot >= wire::kSurfaceSlots) return;
    int32_t self = int32_t(getpid());
    // The swap succeeds only while the slot still holds this process's id, so giving back a free
    // slot or another process's slot changes nothing.
    __atomic_compare_exchange_n(&Owners()[slot], &self, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

bool SurfaceSlotTable::HeldByAnother(uint32_t slot) const {
    if (slot >= wire::kSurfaceSlots) return false;
    const int32_t owner = __atomic_load_n(&Owners()[slot], __ATOMIC_ACQUIRE);
    return owner != 0 && owner != int32_t(getpid()) && !HasEnded(owner);
}

}  // namespace korvo
