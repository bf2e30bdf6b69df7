#include "api/source_table.h"

#include "core/device_interfaces.h"

namespace korvo {
namespace {
constexpr int32_t kSourceCapacity = 32;
}

std::unique_ptr<SourceTable> SourceTable::Build(IUnknown *device) {
    auto table = std::make_unique<SourceTable>();
    auto enumerator = QueryAs<IBaseDevice2>(device, IID_IBaseDevice2);
    if (!enumerator) return table;
    SourceRecord records[kSourceCapacity] = {};
    int32_t count = kSourceCapacity;
    if (Failed(enumerator->EnumSources(&count, records))) return table;
    for (int32_t i = 0; i < count && i < kSourceCapacity; ++i) {
        if (!records[i].source) continue;
        records[i].source->AddRef();  // the handle's reference
        KvHandle handle = HandleTable().AddHandle(records[i].source);
        table->rows_.push_back({records[i].configuration, records[i].input, handle});
    }
    return table;
}

SourceTable::~SourceTable() {
    for (const Row &row : rows_) HandleTable().DestroyHandle(row.source);
}

}  // namespace korvo
