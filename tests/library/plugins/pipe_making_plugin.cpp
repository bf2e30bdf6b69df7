// A codec plug-in for the tests: it makes a pipe object for every GUID but one, and says on
// standard output each time the library asks it for an object, hands the object its
// parameters, and lets the object go. An object refuses a payload that starts with
// kRefusedPayload, so that the library's handling of a refusal can be seen too.
#include "core/com_object.h"
#include "core/destination_interfaces.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace korvo;

// The GUID this plug-in refuses to make a pipe for.
constexpr GUID kRefusedPipe = {0x0BADF00D, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr uint32_t kRefusedPayload = 0xBAD0BAD0;

void Say(const char *what, const GUID &pipe) {
    std::printf("plugin %s %08X\n", what, pipe.Data1);
    std::fflush(stdout);
}

class TestPipe final : public ComObject<Implements<IPipe2, IID_IPipe, IID_IPipe2>> {
public:
    explicit TestPipe(const GUID &pipe) : pipe_(pipe) {}

    HRESULT SetPipeParams(const void *payload, uint32_t length) override {
        std::printf("plugin params %u ", length);
        for (uint32_t i = 0; i < length; ++i) std::printf("%02x", static_cast<const uint8_t *>(payload)[i]);
        std::printf("\n");
        std::fflush(stdout);
        uint32_t first = 0;
        if (length >= sizeof first) std::memcpy(&first, payload, sizeof first);
        return first == kRefusedPayload ? E_FAIL : S_OK;
    }
    HRESULT GetPipeGuid(GUID *pipe) override {
        *pipe = pipe_;
        return S_OK;
    }
    HRESULT GetSlot(uint32_t *) override { return E_FAIL; }  // not a board pipe
    HRESULT GetBoard(IUnknown **) override { return E_NOTIMPL; }
    HRESULT GetPipeDest(uint32_t *) override { return E_NOTIMPL; }

private:
    ~TestPipe() override { Say("released", pipe_); }

    GUID pipe_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT kvCreateObject(KvHandle, const GUID *pipe,
                                                                         IUnknown **object) {
    Say("asked for", *pipe);
    *object = nullptr;
    if (*pipe == kRefusedPipe) return E_NOTIMPL;
    auto *made = new TestPipe(*pipe);
    return made->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(object));
}
