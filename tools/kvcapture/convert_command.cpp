// kvcapture convert: one raw image file into another format on the host (kvColorspaceConvert):
// a YUV frame saved as it came from a board into RGB to look at, or RGB into planar 4:2:2.
#include "commands.h"
#include "formats.h"
#include "options.h"

#include <korvo/korvo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace kvcapture {
namespace {

// The bytes of a raw w x h image in a format the converter reads or writes, laid out as it
// does (packed rows, planes one after the other); nothing for any other format.
std::optional<size_t> RawImageBytes(int format, size_t width, size_t height) {
    const size_t pixels = width * height;
    switch (format) {
    case KV_FORMAT_YUV420_PLANAR: return pixels + 2 * (width / 2) * (height / 2);
    case KV_FORMAT_UYVY:
    case KV_FORMAT_YUY2: return 2 * pixels;
    case KV_FORMAT_YUV422_PLANAR: return pixels + 2 * (pixels / 2);
    case KV_FORMAT_RGB24:
    case KV_FORMAT_RGB24_ALT: return 3 * pixels;
    case KV_FORMAT_RGB32: return 4 * pixels;
    default: return std::nullopt;
    }
}

std::optional<int> ReadFormat(const Options &options, const char *name) {
    if (!options.Has(name)) {
        std::fprintf(stderr, "kvcapture: convert needs %s CODE\n", name);
        return std::nullopt;
    }
    auto code = ParseFormatCode(options.Value(name));
    if (!code) std::fprintf(stderr, "kvcapture: bad %s '%s' (a format code)\n", name, options.Value(name).c_str());
    return code;
}

std::optional<std::vector<uint8_t>> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return std::nullopt;
    return bytes;
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace

int Convert(const Arguments &arguments) {
    auto options = Options::Parse(arguments, {{"--from", true}, {"--to", true}, {"--width", true}, {"--height", true}});
    if (!options) return kExitBadRequest;
    if (options->Words().size() != 2) {
        std::fprintf(stderr, "kvcapture: convert needs the input and the output file\n");
        return kExitBadRequest;
    }
    const auto from = ReadFormat(*options, "--from");
    const auto to = ReadFormat(*options, "--to");
    if (!from || !to) return kExitBadRequest;
    long long width = 0, height = 0;
    if (!options->Has("--width") || !options->Has("--height")) {
        std::fprintf(stderr, "kvcapture: convert needs --width and --height\n");
        return kExitBadRequest;
    }
    if (!options->ReadNumber("--width", 1, 32767, width) || !options->ReadNumber("--height", 1, 32767, height))
        return kExitBadRequest;
    // The library answers an empty image of a pair it converts with 0, any other pair with -1.
    const auto inBytes = RawImageBytes(*from, size_t(width), size_t(height));
    const auto outBytes = RawImageBytes(*to, size_t(width), size_t(height));
    if (!inBytes || !outBytes || kvColorspaceConvert(*from, nullptr, 0, 0, *to, nullptr) != 0) {
        std::fprintf(stderr, "kvcapture: no conversion from 0x%X to 0x%X (kvcapture convert --help lists the pairs)\n",
                     *from, *to);
        return kExitBadRequest;
    }

    const std::string &inPath = options->Words()[0], &outPath = options->Words()[1];
    auto in = ReadFile(inPath);
    if (!in) {
        std::fprintf(stderr, "kvcapture: cannot read %s: %s\n", inPath.c_str(), std::strerror(errno));
        return kExitFailed;
    }
    if (in->size() != *inBytes) {
        std::fprintf(stderr, "kvcapture: %s holds %zu bytes, but a %lldx%lld image in format 0x%X takes %zu\n",
                     inPath.c_str(), in->size(), width, height, *from, *inBytes);
        return kExitFailed;
    }
    std::vector<uint8_t> out(*outBytes);
    if (kvColorspaceConvert(*from, in->data(), int(width), int(height), *to, out.data()) < 0) {
        std::fprintf(stderr, "kvcapture: the conversion failed\n");
        return kExitFailed;
    }
    if (!WriteFile(outPath, out)) {
        std::fprintf(stderr, "kvcapture: cannot write %s: %s\n", outPath.c_str(), std::strerror(errno));
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace kvcapture
