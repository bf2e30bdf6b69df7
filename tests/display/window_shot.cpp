// korvo_window_shot NAME PATH: waits for the window named NAME to show the emulator's colour
// bars and saves what it shows as a PNG file; for the screenshots in docs/screenshots, taken
// under Xvfb by scripts/screenshots.
#include "bars.h"
#include "emulator_process.h"
#include "x_test_display.h"

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Appends the value as four bytes, most significant first, the byte order PNG uses for lengths and
// header fields. For example, 13 becomes 00 00 00 0D.
void PutBig(std::string &out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xFF);
}

// A PNG chunk is its data length, a four-byte type, the data, and a CRC-32 over type and data but
// not the length. zlib's crc32 seeded with 0 gives that CRC.
void PutChunk(std::string &out, const char *type, const std::string &data) {
    PutBig(out, uint32_t(data.size()));
    // std::string(type, 4) takes exactly four characters, so every type passed must be four
    // characters long.
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    PutBig(out, uint32_t(crc32(0, reinterpret_cast<const Bytef *>(typed.data()), uInt(typed.size()))));
}

// 8-bit RGB, no filter on any row.
std::string Png(const korvo::test::ColourAt &shot, int width, int height) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Each scanline starts with filter byte 0, meaning no filter, as the header's filter
        // method requires.
        raw += '\0';
        for (int x = 0; x < width; ++x) {
            const korvo::pattern::Rgb c = shot(x, y);
            raw += char(c.r), raw += char(c.g), raw += char(c.b);
        }
    }
    // compressBound gives the largest size deflate can produce. compress2 at level 9 rewrites
    // packedSize with the bytes actually used, so the resize trims the rest.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(raw.data()),
              uLong(raw.size()), 9);
    packed.resize(packedSize);
    std::string header;
    PutBig(header, uint32_t(width));
    PutBig(header, uint32_t(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    std::string png("\x89PNG\r\n\x1A\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    // IEND carries no data, so its chunk is a zero length, the type, and the CRC of the type
    // alone.
    PutChunk(png, "IEND", "");
    return png;
}

}  // namespace

int main(int argc, char **argv) {
    // Exits with 2 for wrong usage, and with 1 for a missing window, missing bars or a failed
    // write.
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvo_window_shot NAME PATH\n");
        return 2;
    }
    korvo::test::XTestDisplay x;
    korvo::test::Window window = 0;
    // WaitUntil repeats the lookup, so the window may appear after this program starts. `window`
    // keeps the id found by the last try.
    if (!x.Usable() || !korvo::test::WaitUntil([&] { return (window = x.FindWindow(argv[1])) != 0; })) {
        std::fprintf(stderr, "korvo_window_shot: no window named '%s'\n", argv[1]);
        return 1;
    }
    const auto [width, height] = x.Size(window);
    korvo::test::ColourAt shot;
    // Snapshots are retaken until one passes ShowsBars, so the saved image is the first frame seen
    // showing the bars, not an earlier blank one.
    if (!korvo::test::WaitUntil([&] {
            shot = x.Snapshot(window, 0, 0, width, height);
            return korvo::test::ShowsBars(0, 0, width, height, shot, 0);
        })) {
        std::fprintf(stderr, "korvo_window_shot: '%s' shows no colour bars\n", argv[1]);
        return 1;
    }
    const std::string png = Png(shot, width, height);
    FILE *file = std::fopen(argv[2], "wb");
    // fclose is checked too, since buffered data may fail to reach the file only when it is
    // closed.
    if (!file || std::fwrite(png.data(), 1, png.size(), file) != png.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "korvo_window_shot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
