/*
 * Builds a device handle's table of sources and later extends it. Each source the device
 * enumerates, at most 32 per call, gets its own handle and a row keyed by configuration and input,
 * so listing again adds only sources the table lacks. The destructor destroys every handle the
 * table issued.
 */
#include "api/source_table.h"

#include "core/device_interfaces.h"

#include <algorithm>

namespace korvo {
namespace {
constexpr int32_t kSourceCapacity = 32;
}

std::unique_ptr<SourceTable> SourceTable::Build(IUnknown *device) {
    auto table = std::make_unique<SourceTable>();
    table->AddNewlyListed(device);
    return table;
}

void SourceTable::AddNewlyListed(IUnknown *device) {
    auto enumerator = QueryAs<IBaseDevice2>(device, IID_IBaseDevice2);
    if (!enumerator) return;
    SourceRecord records[kSourceCapacity] = {};
    // count goes in as the room in `records` and comes back as the number of sources listed.
    int32_t count = kSourceCapacity;
    if (Failed(enumerator->EnumSources(&count, records))) return;
    // The capacity bound holds even if the device reports more sources than the array has room
    // for.
    for (int32_t i = 0; i < count && i < kSourceCapacity; ++i) {
        const SourceRecord &record = records[i];
        // Entries with no source object get no row and no handle.
        if (!record.source || std::ranges::any_of(rows_, [&](const Row &row) {
                return row.configuration == record.configuration && row.input == record.input;
            }))
            continue;
        record.source->AddRef();  // the handle's reference
        KvHandle handle = HandleTable().AddHandle(record.source);
        rows_.push_back({record.configuration, record.input, handle});
    }
}

SourceTable::~SourceTable() {
    for (const Row &row : rows_) HandleTable().DestroyHandle(row.source);
}

}  // namespace korvo
