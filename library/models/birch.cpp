#include "models/birch.h"

#include "driver/payload_override.h"
#include "platform/resources.h"

#include <new>
#include <vector>

namespace korvo {

HRESULT CDM642_Birch::Open(int32_t boardIndex) {
    if (HRESULT hr = OpenBoard(boardIndex, noServiceThread_ ? 1 : 0); Failed(hr)) return hr;
    if (Failed(ApplyPayloadOverride(&Channel()))) return -1;
    return S_OK;
}

HRESULT CDM642_Birch::ProgramFirmware() {
    switch (BoardVariant()) {
    case 3: {
        auto image = platform::FindResource(105);
        return image.empty() ? -1 : ProgramFpgaImage(image);
    }
    case 4:
    case 5: {
        // The dual-part image goes to the FPGA in one piece.
        auto first = platform::FindResource(104), second = platform::FindResource(106);
        if (first.empty() || second.empty()) return -1;
        std::vector<uint8_t> joined;
        try {
            joined.reserve(first.size() + second.size());
        } catch (const std::bad_alloc &) {
            return -1;
        }
        joined.insert(joined.end(), first.begin(), first.end());
        joined.insert(joined.end(), second.begin(), second.end());
        return ProgramFpgaImage(joined);
    }
    default: return S_OK;
    }
}

}  // namespace korvo
