// kvcapture list, info, status and inputs: what boards there are and what they take.
#include "boards.h"
#include "commands.h"
#include "inputs.h"
#include "model_info.h"

#include <korvo_base/text.h>

#include <cstdio>

namespace kvcapture {
namespace {

// "0" or "0-N" for the numbers 0 .. count-1.
std::string Range(int count) { return count == 1 ? "0" : "0-" + std::to_string(count - 1); }

}  // namespace

// Pairs the n-th model in Models() with the n-th record from kvEnumDevices. This relies on both
// using the same order.
int List(const Arguments &arguments) {
    if (!arguments.empty()) {
        std::fprintf(stderr, "kvcapture: list takes no arguments\n");
        return kExitBadRequest;
    }
    int cursor = 0;
    KvDeviceRecord record{};
    for (const Model &model : Models()) {
        // The first nonzero return ends the listing, so there is at most one line per model.
        if (kvEnumDevices(&cursor, &record) != 0) break;
        // The first column is kvcapture's own model name and the second is the name the library
        // reports, converted from UTF-16.
        std::printf("%-8s %-9s boards=%u\n", model.name, korvo::base::Utf16ToUtf8Replacing(record.name).c_str(),
                    record.boardCount);
    }
    return kExitDone;
}

// Prints the hardware record's fields and then the model's own details. The exit code is the one
// PrintModelInfo returns.
int Info(const Arguments &arguments) {
    auto board = ParseBoardArguments(arguments);
    if (!board) return kExitBadRequest;
    KvHardwareInfo info{};
    // The record's size is set before the query, the same way BoardVariant does it.
    info.size = KV_HARDWARE_INFO_SIZE;
    if (kvQueryHardwareInfo(board->model->type, board->index, &info) != 0) {
        std::fprintf(stderr, "kvcapture: no %s board with index %d\n", board->model->name, board->index);
        return kExitFailed;
    }
    std::printf("model=%s\nmodel_code=%u\nvariant=%u\nserial=0x%08x\nrevision=%u\n",
                korvo::base::Utf16ToUtf8Replacing(info.modelName).c_str(), info.modelCode, info.boardVariant,
                info.serialNumber, info.revision);
    return PrintModelInfo(*board);
}

int Status(const Arguments &arguments) {
    auto board = ParseBoardArguments(arguments);
    if (!board) return kExitBadRequest;
    // OpenBoard closes the handle when it goes out of scope, so every return below leaves the
    // board closed.
    OpenBoard device(*board);
    if (!device.IsOpen()) return kExitFailed;
    uint32_t video = 0;
    if (kvGetVideoStatus(device.Handle(), &video) != 0) {
        std::fprintf(stderr, "kvcapture: the board does not answer\n");
        return kExitFailed;
    }
    std::printf("open=1\nvideo_status=0x%08x\n", video);
    return kExitDone;
}

// Each input kind the model and variant actually have gets one line. Connectors and channels are
// shown as ranges, so 4 connectors print "0-3" and 1 prints "0".
int Inputs(const Arguments &arguments) {
    auto board = ParseBoardArguments(arguments);
    if (!board) return kExitBadRequest;
    auto variant = BoardVariant(*board);
    if (!variant) return kExitFailed;
    const int channels = ChannelCount(*board->model);
    for (const InputKind &kind : InputKinds()) {
        int connectors = ConnectorCount(*board->model, *variant, kind);
        // A kind with no connectors on this board is left out.
        if (connectors == 0) continue;
        std::printf("%-9s connectors=%s", kind.name, Range(connectors).c_str());
        // Channels are only listed when the model has more than one.
        if (channels > 1) std::printf(" channels=%s", Range(channels).c_str());
        std::printf(" standards=ntsc,pal\n");
    }
    // These two lines are printed on every board, even when no kind above matched.
    std::printf("%-9s the board's own configuration and input\n", "current");
    std::printf("%-9s --config GUID: any source configuration (see kvcapture configs)\n", "config");
    return kExitDone;
}

}  // namespace kvcapture
