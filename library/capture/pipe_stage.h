// A surface connection: a source, the destination (or container) connected to it, and the
// connection's cookie (the surface slot). It holds both ends until it goes.
#pragma once

#include "core/destination_interfaces.h"

namespace korvo {

class CPipeStage final : public IPipeStage {
public:
    CPipeStage(ISourceDescriptor *source, IUnknown *destination, uint32_t cookie)
        : source_(ComPtr<ISourceDescriptor>::Share(source)),
          destination_(ComPtr<IUnknown>::Share(destination)),
          cookie_(cookie) {}

    HRESULT QueryInterface(const GUID &iid, void **object) override;
    uint32_t AddRef() override { return refs_.Increment(); }
    uint32_t Release() override;
    // A non-zero flag is not implemented.
    HRESULT GetConnection(uint32_t flag, ISourceDescriptor **source, uint32_t *cookie) override;

private:
    ~CPipeStage() = default;

    RefCount refs_;
    ComPtr<ISourceDescriptor> source_;
    ComPtr<IUnknown> destination_;
    uint32_t cookie_;
};

}  // namespace korvo
