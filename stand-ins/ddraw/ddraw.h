// DirectDraw and GDI painting as the library uses them, shared by the library and libddraw.so,
// which the library loads by name ("ddraw.dll") at run time as it would the system's module.
//
// Only the operations the library (and the tests that look at what it made) call are here, in
// the order the system's interfaces have them; records keep the system's field order and meaning.
// The surface descriptions hold a 64-bit surface pointer, so they take the natural 64-bit
// layout (136 and 120 bytes, where a 32-bit system has 124 and 108); every record without a
// pointer keeps its size. A window handle is an X11 window id; a device context is
// libddraw's own.
#pragma once

#include <korvo/korvo.h>

#include <cstddef>
#include <cstdint>

// --- Records ---------------------------------------------------------------------------------

struct DDCOLORKEY {
    uint32_t dwColorSpaceLowValue;
    uint32_t dwColorSpaceHighValue;
};
static_assert(sizeof(DDCOLORKEY) == 8);

struct DDPIXELFORMAT {
    uint32_t dwSize;
    uint32_t dwFlags;  // DDPF_*
    uint32_t dwFourCC;
    uint32_t dwRGBBitCount;  // also the YUV bit count
    uint32_t dwRBitMask;
    uint32_t dwGBitMask;
    uint32_t dwBBitMask;
    uint32_t dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

struct DDSCAPS {
    uint32_t dwCaps;  // DDSCAPS_*
};
struct DDSCAPS2 {
    uint32_t dwCaps;
    uint32_t dwCaps2;
    uint32_t dwCaps3;
    uint32_t dwCaps4;
};
static_assert(sizeof(DDSCAPS2) == 16);

// The surface description of IDirectDrawSurface (Lock, GetSurfaceDesc).
struct DDSURFACEDESC {
    uint32_t dwSize;
    uint32_t dwFlags;  // DDSD_*: which fields hold something
    uint32_t dwHeight;
    uint32_t dwWidth;
    int32_t lPitch;
    uint32_t dwBackBufferCount;
    uint32_t dwRefreshRate;
    uint32_t dwAlphaBitDepth;
    uint32_t dwReserved;
    void *lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
static_assert(sizeof(DDSURFACEDESC) == 120 && offsetof(DDSURFACEDESC, lpSurface) == 40);

// The surface description of IDirectDraw7 and IDirectDrawSurface7.
struct DDSURFACEDESC2 {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwHeight;
    uint32_t dwWidth;
    int32_t lPitch;
    uint32_t dwBackBufferCount;
    uint32_t dwRefreshRate;
    uint32_t dwAlphaBitDepth;
    uint32_t dwReserved;
    void *lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    uint32_t dwTextureStage;
};
static_assert(sizeof(DDSURFACEDESC2) == 136 && offsetof(DDSURFACEDESC2, ddpfPixelFormat) == 80);

// Effects of an overlay update. The alpha values are numbers only (the system also lets a
// surface stand for them, which nothing here uses), so the record keeps its 56 bytes.
struct DDOVERLAYFX {
    uint32_t dwSize;
    uint32_t dwAlphaEdgeBlendBitDepth;
    uint32_t dwAlphaEdgeBlend;
    uint32_t dwReserved;
    uint32_t dwAlphaDestConstBitDepth;
    uint32_t dwAlphaDestConst;
    uint32_t dwAlphaSrcConstBitDepth;
    uint32_t dwAlphaSrcConst;
    DDCOLORKEY dckDestColorkey;
    DDCOLORKEY dckSrcColorkey;
    uint32_t dwDDFX;
    uint32_t dwFlags;
};
static_assert(sizeof(DDOVERLAYFX) == 56);

typedef KvRect RECT;
typedef KvWindow HWND;
typedef struct DisplayContext *HDC;

struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // negative: the first row is the top one
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;  // BI_RGB only
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// --- Values ----------------------------------------------------------------------------------

inline constexpr uint32_t DDSD_CAPS = 0x1;
inline constexpr uint32_t DDSD_HEIGHT = 0x2;
inline constexpr uint32_t DDSD_WIDTH = 0x4;
inline constexpr uint32_t DDSD_PITCH = 0x8;
inline constexpr uint32_t DDSD_LPSURFACE = 0x800;
inline constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;

inline constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x40;
inline constexpr uint32_t DDSCAPS_OVERLAY = 0x80;
inline constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;
inline constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x800;
inline constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x4000;

inline constexpr uint32_t DDPF_FOURCC = 0x4;
inline constexpr uint32_t DDPF_RGB = 0x40;
inline constexpr uint32_t DDPF_YUV = 0x200;

inline constexpr uint32_t FOURCC_UYVY = 0x59565955;  // "UYVY"
inline constexpr uint32_t FOURCC_YUY2 = 0x32595559;  // "YUY2"

inline constexpr uint32_t DDLOCK_WAIT = 0x1;
inline constexpr uint32_t DDLOCK_NOSYSLOCK = 0x800;

inline constexpr uint32_t DDSCL_NORMAL = 0x8;

inline constexpr uint32_t DDOVER_HIDE = 0x200;
inline constexpr uint32_t DDOVER_KEYDESTOVERRIDE = 0x800;
inline constexpr uint32_t DDOVER_SHOW = 0x4000;

inline constexpr uint32_t DDCKEY_DESTOVERLAY = 0x4;

inline constexpr int COLORONCOLOR = 3;
inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t DIB_RGB_COLORS = 0;
inline constexpr uint32_t SRCCOPY = 0x00CC0020;

inline constexpr HRESULT MakeDirectDrawResult(uint32_t code) { return HRESULT(0x88760000u | code); }
inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT DDERR_INVALIDPARAMS = HRESULT(0x80070057);
inline constexpr HRESULT DDERR_OUTOFMEMORY = HRESULT(0x8007000E);
inline constexpr HRESULT DDERR_UNSUPPORTED = HRESULT(0x80004001);
inline constexpr HRESULT DDERR_INVALIDCAPS = MakeDirectDrawResult(100);
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeDirectDrawResult(145);
inline constexpr HRESULT DDERR_NOCOLORKEY = MakeDirectDrawResult(215);
inline constexpr HRESULT DDERR_SURFACEBUSY = MakeDirectDrawResult(430);
inline constexpr HRESULT DDERR_NOTAOVERLAYSURFACE = MakeDirectDrawResult(580);
inline constexpr HRESULT DDERR_NOTLOCKED = MakeDirectDrawResult(584);

inline constexpr GUID IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
inline constexpr GUID IID_IDirectDrawSurface = {
    0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IDirectDrawSurface7 = {
    0x06675A80, 0x3B9B, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

// --- Interfaces ------------------------------------------------------------------------------

struct IDirectDrawSurface : IUnknown {
    virtual HRESULT GetCaps(DDSCAPS *caps) = 0;
    virtual HRESULT GetColorKey(uint32_t which, DDCOLORKEY *key) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT *format) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC *description) = 0;
    // `area` must be null (the whole surface); `event` is not used.
    virtual HRESULT Lock(RECT *area, DDSURFACEDESC *description, uint32_t flags, void *event) = 0;
    virtual HRESULT Unlock(void *memory) = 0;
    // `target` is the primary surface; `targetArea` is in its pixels.
    virtual HRESULT UpdateOverlay(RECT *source, IDirectDrawSurface *target, RECT *targetArea, uint32_t flags,
                                  DDOVERLAYFX *effects) = 0;
};

struct IDirectDrawSurface7 : IUnknown {
    virtual HRESULT GetCaps(DDSCAPS2 *caps) = 0;
    virtual HRESULT GetColorKey(uint32_t which, DDCOLORKEY *key) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT *format) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2 *description) = 0;
    virtual HRESULT Lock(RECT *area, DDSURFACEDESC2 *description, uint32_t flags, void *event) = 0;
    virtual HRESULT Unlock(RECT *area) = 0;
    virtual HRESULT UpdateOverlay(RECT *source, IDirectDrawSurface7 *target, RECT *targetArea, uint32_t flags,
                                  DDOVERLAYFX *effects) = 0;
};

struct IDirectDraw7 : IUnknown {
    virtual HRESULT CreateSurface(DDSURFACEDESC2 *description, IDirectDrawSurface7 **surface, IUnknown *outer) = 0;
    // The screen: its size, pitch and pixel format.
    virtual HRESULT GetDisplayMode(DDSURFACEDESC2 *description) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, uint32_t flags) = 0;
};

// --- Entries of libddraw.so ------------------------------------------------------------------

// A null or all-zero device is the default display, the only one.
typedef HRESULT (*DirectDrawCreateExFunction)(GUID *device, void **directDraw, const GUID *iid, IUnknown *outer);

// GDI painting into windows. A null window is the screen (the root window).
typedef HDC (*GetDCFunction)(HWND window);
typedef int (*ReleaseDCFunction)(HWND window, HDC dc);
typedef int (*GetClientRectFunction)(HWND window, RECT *rect);
typedef int (*IsWindowFunction)(HWND window);
typedef int (*SetStretchBltModeFunction)(HDC dc, int mode);
// The DIB's rows are 4-byte aligned; 8 (grey), 16 (5-5-5), 24 and 32 bits per pixel.
// Answers the lines drawn, 0 on failure.
typedef int (*StretchDIBitsFunction)(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                                     int sourceWidth, int sourceHeight, const void *bits, const BITMAPINFO *info,
                                     uint32_t usage, uint32_t rop);
