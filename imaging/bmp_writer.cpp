// Device-independent bitmaps: 14-byte file header, 40-byte information header, a grey
// palette for 8-bit files, then the rows bottom-up, each padded to 4 bytes.
#include "output_file.h"
#include "pixel_rows.h"
#include "writers.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace korvo::imaging {
namespace {

constexpr std::uint32_t kHeadersSize = 14 + 40;
constexpr std::uint32_t kGrayPaletteSize = 256 * 4;

void Put16(std::vector<std::uint8_t> &out, std::uint16_t value) {
    out.push_back(value & 0xFF);
    out.push_back(value >> 8);
}

void Put32(std::vector<std::uint8_t> &out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back((value >> shift) & 0xFF);
}

std::vector<std::uint8_t> Headers(const FrameView &frame, int bitCount, std::uint32_t pixelOffset,
                                  std::uint32_t fileSize) {
    std::vector<std::uint8_t> out;
    out.reserve(pixelOffset);
    Put16(out, 0x4D42);  // "BM"
    Put32(out, fileSize);
    Put32(out, 0);  // two reserved words
    Put32(out, pixelOffset);
    Put32(out, 40);
    Put32(out, frame.width);
    Put32(out, frame.height);  // positive: rows stored bottom-up
    Put16(out, 1);             // planes
    Put16(out, bitCount);
    // Compression none; image size, resolutions and colour counts left 0, which
    // readers take as "uncompressed" and "full palette".
    for (int field = 0; field < 6; ++field) Put32(out, 0);
    if (bitCount == 8) {
        for (int level = 0; level < 256; ++level) Put32(out, level * 0x010101u);
    }
    return out;
}

bool WriteBitmap(const FrameView &frame, const std::filesystem::path &path, int bitCount, std::string &error) {
    const std::uint64_t pixelBytes = std::uint64_t(frame.width) * (bitCount / 8);
    const std::uint64_t rowBytes = (pixelBytes + 3) & ~std::uint64_t{3};
    const std::uint32_t pixelOffset = kHeadersSize + (bitCount == 8 ? kGrayPaletteSize : 0);
    const std::uint64_t fileSize = pixelOffset + rowBytes * frame.height;
    if (fileSize > std::numeric_limits<std::uint32_t>::max()) {
        error = "the frame is too large for a bitmap file";
        return false;
    }
    const std::vector<std::uint8_t> headers = Headers(frame, bitCount, pixelOffset, fileSize);
    std::vector<std::uint8_t> row(rowBytes, 0);

    OutputFile file(path, error);
    if (!file.Stream() || !file.Write(headers)) return false;
    for (int y = frame.height - 1; y >= 0; --y) {
        if (bitCount == 8)
            RowToGray(frame, y, row.data());
        else
            std::memcpy(row.data(), Row(frame, y), pixelBytes);
        if (!file.Write(row)) return false;
    }
    return file.Close();
}

}  // namespace

// A grey frame is stored as the 8-bit grey bitmap: 8 bits without a palette is not a
// valid bitmap, and wider grey samples have no bitmap form.
bool WriteBmp(const FrameView &frame, const std::filesystem::path &path, std::string &error) {
    const int bitCount = GreyBits(frame.layout) ? 8 : BytesPerPixel(frame.layout) * 8;
    return WriteBitmap(frame, path, bitCount, error);
}

bool WriteGrayBmp(const FrameView &frame, const std::filesystem::path &path, std::string &error) {
    return WriteBitmap(frame, path, 8, error);
}

}  // namespace korvo::imaging
