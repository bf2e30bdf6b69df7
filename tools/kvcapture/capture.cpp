/*
 * Builds a capture path per channel on one open board. For each receiver, Connect selects the
 * input, optionally inserts a pipe, allocates frame memory, makes a destination with its callback
 * and connects it to the source. The Connected entries own what was made, so the destructor can
 * tear down a partly built set. Start and Stop turn the board's capture on and off, and stop it
 * only when this object started it.
 */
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

Capture::Capture(const CaptureRequest &request)
    : Capture(request, {ChannelReceiver{request.input.channel, request.callback, request.context}}) {}

Capture::Capture(const CaptureRequest &request, const std::vector<ChannelReceiver> &receivers) : board_(request.board) {
    if (!board_.IsOpen()) return;
    connected_.reserve(receivers.size());
    // The first receiver that fails ends construction with ready_ still false; the entries already
    // made stay in connected_ for the destructor. An empty receiver list connects nothing and is
    // not ready either.
    for (const ChannelReceiver &receiver : receivers)
        if (!Connect(request, receiver)) return;
    ready_ = !receivers.empty();
}

bool Capture::Connect(const CaptureRequest &request, const ChannelReceiver &receiver) {
    KvHandle source =
        kvSetDeviceInput(board_.Handle(), &request.input.config, receiver.channel, request.input.connector);
    if (!source) {
        std::fprintf(stderr, "kvcapture: the board refuses that input (see kvcapture inputs and kvcapture configs)\n");
        return false;
    }
    // The entry is added before anything is created, so each handle made below is already owned,
    // and the destructor releases it if a later step fails.
    Connected &connected = connected_.emplace_back();
    const PipeInput input{request.formatCode, request.width, request.height, request.memory};
    if (request.pipe) {
        connected.pipe = std::make_unique<InsertedPipe>(board_.Handle(), source, *request.pipe, input);
        // With a pipe, the destination is connected to the pipe's output instead of the board's
        // input.
        source = connected.pipe->Output();
        if (!source) return false;
    }
    const DestinationShape shape =
        request.pipe ? ShapeBehind(*request.pipe, input)
                     : DestinationShape{request.formatCode, request.width, request.height,
                                        FrameBytes(request.formatCode, request.width, request.height)};
    // The buffer is sized from the shape the destination receives, which can differ from the
    // input's when a pipe changes the format or size.
    connected.memory = std::make_unique<FrameMemory>(request.memory, shape.bytes);
    if (!connected.memory->Pixels()) return false;
    connected.destination = connected.memory->CreateDestination(shape.width, shape.height, shape.format);
    if (!connected.destination || kvSetDestCallback(connected.destination, receiver.callback, receiver.context) != 0) {
        std::fprintf(stderr, "kvcapture: cannot make a %dx%d destination of format 0x%x\n", shape.width, shape.height,
                     shape.format);
        return false;
    }
    connected.connection = kvCreateSurfaceConnection(source, connected.destination);
    if (!connected.connection) {
        std::fprintf(stderr, "kvcapture: cannot connect the destination to the input\n");
        return false;
    }
    return true;
}

Capture::~Capture() {
    Stop();
    for (Connected &connected : connected_) {
        // The callback is cleared first, so no frame reaches it while the connection and pipe are
        // torn down. The FrameMemory buffers are freed after this loop, when connected_ is
        // destroyed, so no destination outlives its memory. board_ is declared first, so it closes
        // last.
        if (connected.destination) kvSetDestCallback(connected.destination, nullptr, nullptr);
        if (connected.connection) kvDeleteSurfaceConnection(connected.connection);
        connected.pipe.reset();
        if (connected.destination) kvDeleteDest(connected.destination);
    }
}

bool Capture::Start() {
    // Capture is the board's, not this process's: when another process already captures,
    // stopping at the end would stop its frames too.
    uint32_t alreadyCapturing = 0;
    // A failed status query counts as not capturing, so this process will then stop the capture at
    // the end.
    if (kvGetCaptureStatus(board_.Handle(), &alreadyCapturing) != 0) alreadyCapturing = 0;
    if (kvCapture(board_.Handle(), 1) != 0) {
        std::fprintf(stderr, "kvcapture: the board does not start capturing\n");
        return false;
    }
    // Set only after kvCapture succeeds. Stop clears it, so a second Stop, or the destructor after
    // Stop, does nothing.
    stopAtEnd_ = !alreadyCapturing;
    return true;
}

void Capture::Stop() {
    if (stopAtEnd_) kvCapture(board_.Handle(), 0);
    stopAtEnd_ = false;
}

}  // namespace kvcapture
