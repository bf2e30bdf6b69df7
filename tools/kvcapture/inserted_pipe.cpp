/*
 * Sets up the pipe that `stream --pipe` places after the input, and releases it again. ShapeBehind
 * computes the format, size and byte count the destinations behind the pipe need. The constructor
 * takes one of two paths. The board path, which JPEG also uses, packs a parameter block, creates a
 * pipe stage and connects the input to that stage. The region path fills a planar picture in
 * device memory from the input and creates a device source that reads a rectangle out of it.
 * Output is nonzero only when the chosen path succeeded, and the destructor releases whatever was
 * created.
 */
#include "inserted_pipe.h"

#include "formats.h"
#include "jpeg_pipe_params.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace kvcapture {
namespace {

// The region pipe reads a planar 4:2:2 picture: a luma plane and two half-width chroma planes.
constexpr int kRegionPictureFormat = KV_FORMAT_YUV422_PLANAR;

// A parameter block: its length, the header the library does not read, the payload.
std::vector<uint32_t> ParameterBlock(const void *payload, size_t bytes) {
    // Rounds up to whole 32-bit words, so a payload whose length is not a multiple of 4 gets one
    // last word. The vector starts zeroed, so the padding and the header are 0.
    std::vector<uint32_t> block((KV_PIPE_HEADER_SIZE + bytes + 3) / 4);
    // The first word holds the exact byte length, header included, not the rounded size.
    block[0] = uint32_t(KV_PIPE_HEADER_SIZE + bytes);
    std::memcpy(&block[KV_PIPE_HEADER_SIZE / 4], payload, bytes);
    return block;
}

}  // namespace

DestinationShape ShapeBehind(const PipeChoice &choice, const PipeInput &input) {
    switch (choice.kind) {
    case PipeKind::Jpeg: {
        // A byte stream with room for the frame as it came in, which its JPEG stays below
        // unless the picture is noise.
        const size_t bytes = FrameBytes(input.format, input.width, input.height) + 256;
        // The byte count travels in the width field, with a height of 1: one row holding the whole
        // buffer, 256 bytes larger than the incoming frame.
        return {KV_FORMAT_BYTE_STREAM, int(bytes), 1, bytes};
    }
    case PipeKind::Region: {
        // A region from left=100 to right=420 gives destinations 320 pixels wide; an invalid
        // region falls back to the full input size.
        auto region = RegionInside(choice, input.width, input.height);
        const int width = region ? region->right - region->left : input.width;
        const int height = region ? region->bottom - region->top : input.height;
        // Destinations keep the input's format at the region's size.
        return {input.format, width, height, FrameBytes(input.format, width, height)};
    }
    case PipeKind::Board: break;
    }
    // Board pipes get the same format and size as the input.
    return {input.format, input.width, input.height, FrameBytes(input.format, input.width, input.height)};
}

InsertedPipe::InsertedPipe(KvHandle device, KvHandle source, const PipeChoice &choice, const PipeInput &input) {
    // Region pipes take the device-memory path; Board and Jpeg kinds both go through
    // InsertBoardPipe.
    ready_ = choice.kind == PipeKind::Region ? InsertRegionPipe(device, source, choice, input)
                                             : InsertBoardPipe(device, source, choice, input);
}

bool InsertedPipe::InsertBoardPipe(KvHandle device, KvHandle source, const PipeChoice &choice, const PipeInput &input) {
    std::vector<uint32_t> block;
    if (choice.kind == PipeKind::Jpeg) {
        // A quality of 0 is passed through; the header defines it as the plug-in's default.
        const KvJpegPipeParams params{choice.quality, uint32_t(input.width), uint32_t(input.height),
                                      uint32_t(input.format)};
        block = ParameterBlock(&params, sizeof params);
    } else {
        // All of words goes in, 192 bytes, zeros included where no parameter set them.
        block = ParameterBlock(choice.words.data(), sizeof choice.words);
    }
    // The block is read through its pointer while the vector still lives, until this function
    // returns.
    pipe_ = kvCreatePipeStage(device, choice.guid, block.data());
    if (!pipe_) {
        if (choice.kind == PipeKind::Jpeg)
            std::fprintf(stderr,
                         "kvcapture: the codec plug-in (libkvcodec.so) makes no jpeg pipe for %dx%d frames of format "
                         "0x%x (it takes 0x20, 0x18, 0x2018, 0x208, 0x10f, 0x110)\n",
                         input.width, input.height, input.format);
        else
            std::fprintf(stderr, "kvcapture: the board makes no %s pipe with these parameters\n", choice.name.c_str());
        return false;
    }
    // The input feeds the pipe's destination side; the destinations are connected to pipe_ later,
    // through Output.
    connection_ = kvCreateSurfaceConnection(source, kvGetPipeDest(pipe_));
    if (!connection_) std::fprintf(stderr, "kvcapture: cannot connect the input to the %s pipe\n", choice.name.c_str());
    return connection_ != 0;
}

bool InsertedPipe::InsertRegionPipe(KvHandle device, KvHandle source, const PipeChoice &choice,
                                    const PipeInput &input) {
    // The rectangle is checked before any device memory is allocated.
    auto region = RegionInside(choice, input.width, input.height);
    if (!region) return false;
    // The picture holds the full input frame in planar 4:2:2, not just the region.
    picture_ =
        std::make_unique<FrameMemory>(MemoryKind::Device, FrameBytes(kRegionPictureFormat, input.width, input.height));
    if (!picture_->Pixels()) return false;
    pictureDestination_ = picture_->CreateDestination(input.width, input.height, kRegionPictureFormat);
    // No connection is tried when the destination could not be made.
    connection_ = pictureDestination_ ? kvCreateSurfaceConnection(source, pictureDestination_) : 0;
    if (!connection_) {
        std::fprintf(stderr, "kvcapture: cannot connect the input to a picture in device memory\n");
        return false;
    }
    // +0 the format, +4 the luma pitch and +6 the plane height (16 bits each), +8 the memory,
    // then the rectangle's left, top, right and bottom.
    const uint32_t payload[] = {uint32_t(kRegionPictureFormat), uint32_t(input.width) | uint32_t(input.height) << 16,
                                picture_->DeviceHandle(),       uint32_t(region->left),
                                uint32_t(region->top),          uint32_t(region->right),
                                uint32_t(region->bottom)};
    std::vector<uint32_t> block = ParameterBlock(payload, sizeof payload);
    // A device source rather than a pipe stage; deviceSource_ records this so the destructor uses
    // the matching delete call.
    pipe_ = kvCreateDeviceSource(device, choice.guid, block.data());
    deviceSource_ = pipe_ != 0;
    if (!pipe_) std::fprintf(stderr, "kvcapture: the board makes no region pipe over that picture\n");
    return pipe_ != 0;
}

// Teardown order: a device source goes before the connection, a pipe stage after it, and the
// picture's destination last. picture_ itself is freed after this body runs.
InsertedPipe::~InsertedPipe() {
    if (pipe_ && deviceSource_) kvDeleteDeviceSource(pipe_);
    if (connection_) kvDeleteSurfaceConnection(connection_);
    if (pipe_ && !deviceSource_) kvDeletePipeStage(pipe_);
    if (pictureDestination_) kvDeleteDest(pictureDestination_);
}

}  // namespace kvcapture
