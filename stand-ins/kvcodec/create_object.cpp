// libkvcodec.so, the codec plug-in the library loads by name ("kvcodec.dll") and offers every
// pipe identifier the boards do not run. It makes one kind of pipe, the JPEG encoder
// (KV_PIPE_JPEG, jpeg_pipe.h), and reaches the library only through its public interface.
#include "jpeg_pipe.h"

#include <korvo/korvo.h>

#include <type_traits>

extern "C" __attribute__((visibility("default"))) HRESULT kvCreateObject(KvHandle device, const GUID *pipe,
                                                                         IUnknown **object) {
    if (!object) return KV_E_POINTER;
    *object = nullptr;
    if (!pipe || !(*pipe == KV_PIPE_JPEG)) return KV_E_NOTIMPL;
    korvo::ComPtr<IUnknown> board;
    if (device) kvGetInterfaceFromHandle(device, &IID_IBaseDevice, board.put_void());
    kvcodec::JpegPipe *made = kvcodec::JpegPipe::Create(board.get());
    if (!made) return KV_E_OUTOFMEMORY;
    *object = static_cast<korvo::IPipe2 *>(made);
    return KV_S_OK;
}

static_assert(std::is_same_v<decltype(&kvCreateObject), KvCreateObjectFn>, "the entry the library looks up");
