/*
 * Prints the extra key=value lines that kvcapture info shows for Birch and Birch HD boards, and
 * opens the board only for these two models. BoardInterface asks the board for an interface object
 * and releases it when the wrapper goes out of scope. It is empty when the board lacks that
 * interface, and each printer then prints nothing, except PrintEdid, which reports edid=invalid. A
 * Birch gets its link status. A Birch HD gets its EDID summary and its two identity strings.
 */
#include "model_info.h"

#include "edid.h"

#include <korvo_base/text.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kvcapture {
namespace {

// The board's own object behind an interface it has, released when this goes; empty when
// the board does not have it (a Birch without the Camera Link controls).
template <typename Interface>
class BoardInterface {
public:
    // Any nonzero result from the query leaves object_ null, so operator bool reports the
    // interface as missing.
    BoardInterface(KvHandle device, const GUID &iid) {
        void *object = nullptr;
        if (kvGetInterfaceFromHandle(device, &iid, &object) == 0) object_ = static_cast<Interface *>(object);
    }
    BoardInterface(const BoardInterface &) = delete;
    BoardInterface &operator=(const BoardInterface &) = delete;
    // Each object is released exactly once, since copying is deleted.
    ~BoardInterface() {
        if (object_) object_->Release();
    }
    Interface *operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    Interface *object_ = nullptr;
};

// Reads EDID block 0; a missing interface, a failed read and a block that fails to decode all
// print edid=invalid.
void PrintEdid(KvHandle device) {
    BoardInterface<IEDID> edid(device, IID_IEDID);
    std::vector<uint8_t> block(kEdidBlockSize);
    std::optional<EdidSummary> summary;
    if (edid && edid->ReadEDID(0, block.data(), uint32_t(block.size())) == KV_S_OK) summary = DecodeEdid(block);
    if (!summary) {
        std::printf("edid=invalid\n");
        return;
    }
    std::printf("edid_manufacturer=%s\nedid_product=0x%04x\nedid_serial=%u\n", summary->manufacturer.c_str(),
                summary->productCode, summary->serialNumber);
    if (!summary->monitorName.empty()) std::printf("edid_name=%s\n", summary->monitorName.c_str());
    // Printed only when the decoded data holds a preferred mode.
    if (summary->preferred) std::printf("edid_preferred_mode=%s\n", ModeText(*summary->preferred).c_str());
}

// Two strings of a 120-character buffer, at 0 and at 64.
void PrintIdStrings(KvHandle device) {
    BoardInterface<IBirchHDCsCtl2> colour(device, IID_IBirchHDCsCtl2);
    char16_t strings[120] = {};
    if (!colour || colour->GetIdStrings(strings) != KV_S_OK) return;
    strings[63] = strings[119] = 0;  // whatever the board wrote, each string ends in its half
    std::printf("id_string_1=%s\nid_string_2=%s\n", korvo::base::Utf16ToUtf8Replacing(strings).c_str(),
                korvo::base::Utf16ToUtf8Replacing(strings + 64).c_str());
}

void PrintLinkStatus(KvHandle device) {
    BoardInterface<IBirchCLe> link(device, IID_IBirchCLe);
    uint32_t words[4] = {};
    // The four status words are printed in hex exactly as read; a missing interface or failed call
    // prints nothing.
    if (!link || link->GetLinkStatus(&words[0], &words[1], &words[2], &words[3]) != KV_S_OK) return;
    std::printf("link_status=0x%08x 0x%08x 0x%08x 0x%08x\n", words[0], words[1], words[2], words[3]);
}

}  // namespace

// Other models return success without opening the board.
int PrintModelInfo(const BoardChoice &board) {
    const bool birchHd = board.model->type == &KVDEVICE_BIRCHHD, birch = board.model->type == &KVDEVICE_BIRCH;
    if (!birchHd && !birch) return kExitDone;
    OpenBoard device(board);
    // Opening is the only step whose failure changes the exit code; a missing interface does not.
    if (!device.IsOpen()) return kExitFailed;
    if (birch) {
        PrintLinkStatus(device.Handle());
    } else {
        PrintEdid(device.Handle());
        PrintIdStrings(device.Handle());
    }
    return kExitDone;
}

}  // namespace kvcapture
