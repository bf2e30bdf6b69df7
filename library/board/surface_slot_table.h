// The surface slots of one board, shared by every process that has the board open. The
// DSP knows a surface by its slot number alone: two processes that capture from one board
// must never use the same slot, or the second's surface replaces the first's and its
// disconnect empties the slot under the first. Each slot holds the id of the process that
// uses it (0: free); a slot of a process that ended without giving it back is free again.
#pragma once

#include "platform/named_section.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korvo {

class SurfaceSlotTable {
public:
    // The table of the board named `boardName` (its reference name); null on failure.
    static std::unique_ptr<SurfaceSlotTable> Open(const std::string &boardName);

    // Takes the lowest free slot for this process; nothing when every slot is in use.
    std::optional<uint32_t> Take();
    // Gives back a slot this process took.
    void Give(uint32_t slot);
    // Whether a process other than this one, still running, uses the slot.
    bool HeldByAnother(uint32_t slot) const;

private:
    explicit SurfaceSlotTable(std::unique_ptr<platform::NamedSection> section) : section_(std::move(section)) {}
    int32_t *Owners() const { return static_cast<int32_t *>(section_->data()); }

    std::unique_ptr<platform::NamedSection> section_;
};

}  // namespace korvo
