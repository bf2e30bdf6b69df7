#include "capture.h"

#include "formats.h"

#include <cstdio>

namespace kvcapture {

std::vector<OptionSpec> CaptureOptions(std::initializer_list<OptionSpec> own) {
    std::vector<OptionSpec> specs = {
        {"--model", true},  {"--index", true},    {"--frames", true},  {"--width", true},     {"--height", true},
        {"--input", true},  {"--standard", true}, {"--square", false}, {"--connector", true}, {"--channel", true},
        {"--config", true}, {"--camera", true},   {"--file", true},
    };
    specs.insert(specs.end(), own);
    return specs;
}

Capture::Capture(const CaptureRequest &request) : board_(request.board) {
    if (!board_.IsOpen()) return;
    KvHandle source =
        kvSetDeviceInput(board_.Handle(), &request.input.config, request.input.channel, request.input.connector);
    if (!source) {
        std::fprintf(stderr, "kvcapture: the board refuses that input (see kvcapture inputs and kvcapture configs)\n");
        return;
    }
    memory_ =
        std::make_unique<FrameMemory>(request.memory, FrameBytes(request.formatCode, request.width, request.height));
    if (!memory_->Pixels()) return;
    destination_ = memory_->CreateDestination(request.width, request.height, request.formatCode);
    if (!destination_ || kvSetDestCallback(destination_, request.callback, request.context) != 0) {
        std::fprintf(stderr, "kvcapture: cannot make a %dx%d destination of format 0x%x\n", request.width,
                     request.height, request.formatCode);
        return;
    }
    connection_ = kvCreateSurfaceConnection(source, destination_);
    if (!connection_) std::fprintf(stderr, "kvcapture: cannot connect the destination to the input\n");
}

Capture::~Capture() {
    Stop();
    if (destination_) kvSetDestCallback(destination_, nullptr, nullptr);
    if (connection_) kvDeleteSurfaceConnection(connection_);
    if (destination_) kvDeleteDest(destination_);
}

bool Capture::Start() {
    // Capture is the board's, not this process's: when another process already captures,
    // stopping at the end would stop its frames too.
    uint32_t alreadyCapturing = 0;
    if (kvGetCaptureStatus(board_.Handle(), &alreadyCapturing) != 0) alreadyCapturing = 0;
    if (kvCapture(board_.Handle(), 1) != 0) {
        std::fprintf(stderr, "kvcapture: the board does not start capturing\n");
        return false;
    }
    stopAtEnd_ = !alreadyCapturing;
    return true;
}

void Capture::Stop() {
    if (stopAtEnd_) kvCapture(board_.Handle(), 0);
    stopAtEnd_ = false;
}

}  // namespace kvcapture
