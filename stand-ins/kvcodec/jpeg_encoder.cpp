#include "jpeg_encoder.h"

#include "imaging/jpeg_error_trap.h"

#include <korvo/korvo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace kvcodec {

struct JpegEncoder::Output {
    jpeg_destination_mgr manager;  // libjpeg hands back this address, so it comes first
    JpegEncoder *encoder;
    size_t used;  // once compression has ended

    static void Start(j_compress_ptr info) {
        auto *self = reinterpret_cast<Output *>(info->dest);
        self->manager.next_output_byte = self->encoder->bytes_;
        self->manager.free_in_buffer = self->encoder->capacity_;
    }

    // The buffer is full: twice the size, the bytes so far kept.
    static boolean Grow(j_compress_ptr info) {
        auto *self = reinterpret_cast<Output *>(info->dest);
        JpegEncoder &encoder = *self->encoder;
        const size_t grown = encoder.capacity_ * 2;
        auto *bytes = static_cast<uint8_t *>(std::realloc(encoder.bytes_, grown));
        if (!bytes) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
        self->manager.next_output_byte = bytes + encoder.capacity_;
        self->manager.free_in_buffer = grown - encoder.capacity_;
        encoder.bytes_ = bytes;
        encoder.capacity_ = grown;
        return TRUE;
    }

    static void Finish(j_compress_ptr info) {
        auto *self = reinterpret_cast<Output *>(info->dest);
        self->used = self->encoder->capacity_ - self->manager.free_in_buffer;
    }
};

namespace {

constexpr size_t kFirstCapacity = 64 * 1024;

// The YUV formats carry BT.601 studio range (luma 16-235, chroma 16-240); JPEG's YCbCr is
// full range. Stretching the levels keeps the picture's colours without converting them.
struct StudioToFullRange {
    std::array<uint8_t, 256> luma{}, chroma{};
    StudioToFullRange() {
        auto level = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
        for (int v = 0; v < 256; ++v) {
            luma[v] = level((v - 16) * 255.0 / 219.0);
            chroma[v] = level(128 + (v - 128) * 255.0 / 224.0);
        }
    }
};

const StudioToFullRange &Levels() {
    static const StudioToFullRange levels;
    return levels;
}

struct InputLayout {
    J_COLOR_SPACE space;
    int components;
    bool packedYuv;                    // two pixels in four bytes; expanded to Y, Cb, Cr per pixel
    int lumaAt, chromaBAt, chromaRAt;  // byte offsets inside a pixel pair
};

InputLayout LayoutOf(uint32_t format) {
    switch (format) {
    case KV_FORMAT_RGB24: return {JCS_EXT_BGR, 3, false, 0, 0, 0};
    case KV_FORMAT_RGB24_ALT: return {JCS_RGB, 3, false, 0, 0, 0};
    case KV_FORMAT_MONO8: return {JCS_GRAYSCALE, 1, false, 0, 0, 0};
    case KV_FORMAT_UYVY: return {JCS_YCbCr, 3, true, 1, 0, 2};
    case KV_FORMAT_YUY2: return {JCS_YCbCr, 3, true, 0, 1, 3};
    default: return {JCS_EXT_BGRX, 4, false, 0, 0, 0};
    }
}

// One line of UYVY or YUY2 as Y, Cb, Cr per pixel, each pair sharing its chroma.
void ExpandPairs(const uint8_t *line, uint32_t width, const InputLayout &layout, uint8_t *out) {
    const StudioToFullRange &levels = Levels();
    for (uint32_t x = 0; x < width; x += 2, line += 4, out += 6) {
        const uint8_t cb = levels.chroma[line[layout.chromaBAt]], cr = levels.chroma[line[layout.chromaRAt]];
        out[0] = levels.luma[line[layout.lumaAt]];
        out[3] = levels.luma[line[layout.lumaAt + 2]];
        out[1] = out[4] = cb;
        out[2] = out[5] = cr;
    }
}

// libjpeg may leave this function by longjmp at any of its calls, so it holds no object
// with a destructor: everything it uses belongs to the caller.
bool Compress(jpeg_compress_struct &info, korvo::imaging::JpegErrorTrap &trap, JpegEncoder::Output &output,
              const FrameView &frame, int quality, uint8_t *row) {
    if (setjmp(trap.jump)) return false;
    jpeg_create_compress(&info);
    info.dest = &output.manager;
    const InputLayout layout = LayoutOf(frame.format);
    info.image_width = frame.width;
    info.image_height = frame.height;
    info.input_components = layout.components;
    info.in_color_space = layout.space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (layout.packedYuv) {  // the chroma is already halved across; keep it so, not halved down as well
        info.comp_info[0].h_samp_factor = 2;
        info.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const uint8_t *line = frame.pixels + size_t(info.next_scanline) * frame.pitch;
        JSAMPROW rows[1] = {const_cast<uint8_t *>(line)};  // libjpeg reads input lines only
        if (layout.packedYuv) {
            ExpandPairs(line, frame.width, layout, row);
            rows[0] = row;
        }
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

JpegEncoder::~JpegEncoder() { std::free(bytes_); }

std::span<const uint8_t> JpegEncoder::Encode(const FrameView &frame, int quality, std::string &error) {
    if (!bytes_) {
        bytes_ = static_cast<uint8_t *>(std::malloc(kFirstCapacity));
        if (!bytes_) {
            error = "no memory for the compressed frame";
            return {};
        }
        capacity_ = kFirstCapacity;
    }
    if (LayoutOf(frame.format).packedYuv) row_.resize(size_t(frame.width) * 3);

    korvo::imaging::JpegErrorTrap trap{};
    jpeg_compress_struct info{};
    info.err = trap.Install();
    Output output{{}, this, 0};
    output.manager.init_destination = Output::Start;
    output.manager.empty_output_buffer = Output::Grow;
    output.manager.term_destination = Output::Finish;
    const bool compressed = Compress(info, trap, output, frame, quality, row_.data());
    jpeg_destroy_compress(&info);
    if (!compressed) {
        error = std::string("JPEG: ") + trap.message;
        return {};
    }
    return {bytes_, output.used};
}

}  // namespace kvcodec
