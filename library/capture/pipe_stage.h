// A surface connection: a source, the destination (or container) connected to it, and the
// connection's cookie (the surface slot). It holds both ends until it goes.
#pragma once

#include "core/com_object.h"
#include "core/destination_interfaces.h"

namespace korvo {

class CPipeStage final : public ComObject<Implements<IPipeStage, IID_IPipeStage>> {
public:
    CPipeStage(ISourceDescriptor *source, IUnknown *destination, uint32_t cookie)
        : source_(ComPtr<ISourceDescriptor>::Share(source)),
          destination_(ComPtr<IUnknown>::Share(destination)),
          cookie_(cookie) {}

    // A non-zero flag is not implemented.
    HRESULT GetConnection(uint32_t flag, ISourceDescriptor **source, uint32_t *cookie) override;

private:
    ~CPipeStage() = default;

    ComPtr<ISourceDescriptor> source_;
    ComPtr<IUnknown> destination_;
    uint32_t cookie_;
};

}  // namespace korvo
