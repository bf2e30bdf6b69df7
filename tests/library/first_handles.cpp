// Prints the first three handles a fresh process is issued, two of objects of its own and one
// of a device between them, in hexadecimal: the handle counter as a process starts it.
#include <korvo/korvo.h>

#include <cstdio>

namespace {

class Object final : public IUnknown {
public:
    HRESULT QueryInterface(const GUID &, void **object) override {
        *object = nullptr;
        return KV_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
};

}  // namespace

int main() {
    Object object;
    const KvHandle first = kvCreateHandle(&object);
    const KvHandle device = kvOpenDevice(&KVDEVICE_SYSTEM, 0);
    const KvHandle third = kvCreateHandle(&object);
    std::printf("%08x %08x %08x\n", first, device, third);
    kvDeleteHandle(first);
    kvDeleteHandle(third);
    return kvCloseDevice(device) == 0 ? 0 : 1;
}
