// The sources of a device handle: one row per video source the device lists, each with a
// handle of its own. Stored as the device handle's attachment.
#pragma once

#include "core/handle_manager.h"

#include <vector>

namespace korvo {

class SourceTable final : public HandleAttachment {
public:
    struct Row {
        GUID configuration;  // all zero: any configuration
        int32_t input;
        KvHandle source;
    };

    // Asks the device for its sources and issues a handle for each; a device that lists
    // none gets an empty table.
    static std::unique_ptr<SourceTable> Build(IUnknown *device);
    // Adds the rows the device lists now and the table lacks (same configuration and input),
    // each with a new handle. A board knows some sources only once it is open: the
    // dual-camera Birch's second camera comes with the variant that the open reads.
    void AddNewlyListed(IUnknown *device);
    ~SourceTable() override;  // deletes the source handles

    const std::vector<Row> &Rows() const { return rows_; }

private:
    std::vector<Row> rows_;
};

}  // namespace korvo
