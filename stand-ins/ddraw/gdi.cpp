// GDI painting into windows, as the library's auto render needs it: a window's device
// context, its client rectangle and a device-independent bitmap stretched into it. A window
// is an X11 window of the display; with no display there is none, and every call fails.
#include "connection.h"
#include "ddraw.h"

#include <cstdlib>
#include <mutex>
#include <optional>

// A device context: the window it paints and its stretch mode (nearest pixel whatever it is).
struct DisplayContext {
    Window window;
    int stretchMode;
};

namespace {

using ddraw::Connection;

constexpr int kDefaultStretchMode = 1;  // BLACKONWHITE, as a new context has

// The window's size, or false when there is no display or no such window.
bool SizeOf(Connection *connection, Window window, uint32_t *width, uint32_t *height) {
    if (!connection) return false;
    std::lock_guard guard(connection->Lock());
    return connection->WindowSize(window ? window : connection->Root(), width, height);
}

std::optional<ddraw::PixelLayout> DibLayout(uint16_t bitCount) {
    if (bitCount == 8) return ddraw::PixelLayout{ddraw::PixelLayout::Kind::kGrey, 8};
    if (bitCount == 16) return ddraw::RgbLayout(15);  // a 16-bit DIB is 5-5-5
    if (bitCount == 24 || bitCount == 32) return ddraw::RgbLayout(bitCount);
    return std::nullopt;
}

}  // namespace

#define GDI_EXPORT extern "C" __attribute__((visibility("default")))

GDI_EXPORT HDC GetDC(HWND window) {
    Connection *connection = Connection::Get();
    uint32_t width = 0, height = 0;
    if (!SizeOf(connection, Window(window), &width, &height)) return nullptr;
    return new DisplayContext{window ? Window(window) : connection->Root(), kDefaultStretchMode};
}

GDI_EXPORT int ReleaseDC(HWND, HDC dc) {
    if (!dc) return 0;
    delete dc;
    return 1;
}

GDI_EXPORT int GetClientRect(HWND window, RECT *rect) {
    uint32_t width = 0, height = 0;
    if (!rect || !window || !SizeOf(Connection::Get(), Window(window), &width, &height)) return 0;
    *rect = {0, 0, int32_t(width), int32_t(height)};
    return 1;
}

GDI_EXPORT int IsWindow(HWND window) {
    uint32_t width = 0, height = 0;
    return window && SizeOf(Connection::Get(), Window(window), &width, &height) ? 1 : 0;
}

GDI_EXPORT int SetStretchBltMode(HDC dc, int mode) {
    if (!dc || mode < 1 || mode > 4) return 0;
    const int previous = dc->stretchMode;
    dc->stretchMode = mode;
    return previous;
}

GDI_EXPORT int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                             int sourceHeight, const void *bits, const BITMAPINFO *info, uint32_t usage, uint32_t rop) {
    Connection *connection = Connection::Get();
    if (!connection || !dc || !bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
    const BITMAPINFOHEADER &header = info->bmiHeader;
    std::optional<ddraw::PixelLayout> layout = DibLayout(header.biBitCount);
    if (header.biSize < sizeof header || header.biPlanes != 1 || header.biCompression != BI_RGB || !layout ||
        header.biWidth <= 0 || header.biHeight == 0 || width <= 0 || height <= 0)
        return 0;
    const int32_t dibWidth = header.biWidth, dibHeight = std::abs(header.biHeight);
    // Rows are 4-byte aligned; a positive height stores the bottom row first, and the source
    // rectangle of such a bitmap is measured from its bottom.
    const ptrdiff_t stride = ptrdiff_t((int64_t(dibWidth) * header.biBitCount + 31) / 32 * 4);
    const bool bottomUp = header.biHeight > 0;
    const auto *data = static_cast<const uint8_t *>(bits);
    const ddraw::SourcePicture picture{bottomUp ? data + stride * (dibHeight - 1) : data, bottomUp ? -stride : stride,
                                       dibWidth, dibHeight, *layout};
    const int32_t top = bottomUp ? dibHeight - (sourceY + sourceHeight) : sourceY;
    const RECT from{sourceX, top, sourceX + sourceWidth, top + sourceHeight};
    std::lock_guard guard(connection->Lock());
    return connection->Draw(dc->window, picture, from, {x, y, x + width, y + height}) ? sourceHeight : 0;
}
