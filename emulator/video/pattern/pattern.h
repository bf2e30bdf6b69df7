// Test pictures for the emulated video inputs: the 75% colour bars, a grey ramp, a marker
// that moves by frame and a band with the input's name and the frame counter stamped in a
// block font. Written in every destination format the boards deliver; the picture honours
// the four basic adjustments. Stands alone: it knows only the format codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvo::pattern {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &) const = default;
};

struct Yuv {
    uint8_t y, u, v;
    bool operator==(const Yuv &) const = default;
};

// The bars from left to right: white, yellow, cyan, green, magenta, red, blue, black, at 75%.
inline constexpr uint8_t kBarLevel = 191;
inline constexpr std::array<Rgb, 8> kBars{
    {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0}, {191, 0, 191}, {191, 0, 0}, {0, 0, 191}, {0, 0, 0}}};

// BT.601 studio range, as the YUV formats carry it.
Yuv ToYuv(Rgb colour);
// Full-range luma, as the monochrome formats carry it (8-bit; wider formats shift it up).
uint8_t ToGrey(Rgb colour);

struct Plane {
    size_t offset = 0;  // bytes from the start of the buffer
    size_t pitch = 0;   // bytes per line
    uint32_t width = 0;
    uint32_t height = 0;
};

struct Layout {
    uint32_t format = 0x20;  // a code the generator knows (FormatOf)
    uint32_t width = 0;
    uint32_t height = 0;
    std::array<Plane, 3> planes{};
    uint32_t planeCount = 1;

    // Bytes from the start of the buffer to the end of the last plane.
    size_t Size() const;
};

// The code as the generator writes it: an unknown code is 32-bit RGB (0x20).
uint32_t FormatOf(uint32_t code);
// Bits per pixel of the whole format, as the destination descriptor states it.
uint32_t BitsPerPixel(uint32_t code);
// Planes 2 and 3 of a planar format, plane 0 at offset 0 with the default pitch
// (width × bytes per pixel); a byte stream's data starts 256 bytes in, after its length word.
Layout StandardLayout(uint32_t code, uint32_t width, uint32_t height);

// The adjustment values the host sends; 128 leaves the picture as it is.
struct Adjustments {
    int32_t brightness = 128;
    int32_t contrast = 128;
    int32_t saturation = 128;
    int32_t hue = 128;
    bool operator==(const Adjustments &) const = default;
};

// Which board and input the picture is of; each gives a different label.
struct Scene {
    uint32_t board = 0;
    uint32_t input = 0;
    bool operator==(const Scene &) const = default;
};

struct Rect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

// A camera between the scene and the board (Camera Link): the frame it sends, the window of
// it the board takes, how its sensor samples the light and how much light it gathers. The
// default is no camera: the picture as the board's own input makes it.
struct Sensor {
    enum class Sampling : uint8_t { kColour, kMono, kBayerRg, kBayerGr, kBayerGb, kBayerBg };
    Sampling sampling = Sampling::kColour;
    uint32_t sampleBits = 8;                   // 10: monochrome formats wider than 8 bits carry all of them
    double light = 1.0;                        // every sample of the scene scales by it, clipped at full scale
    bool testPattern = false;                  // the camera's own ramp, (x + y) mod full scale, instead of the scene
    uint32_t frameWidth = 0, frameHeight = 0;  // 0: the layout's size
    uint32_t left = 0, top = 0;                // the window's first pixel in the camera's frame
    bool operator==(const Sensor &) const = default;
};

// A sample as the sensor gives it: `level` in `bits` bits; `colour` for the formats that take
// colour (grey in all three for a monochrome sample).
struct Sample {
    Rgb colour;
    uint16_t level;
    uint32_t bits;
};

// The Bayer mosaic's colour at a pixel of the camera's frame: 0 red, 1 green, 2 blue.
uint32_t BayerComponent(Sensor::Sampling sampling, uint32_t x, uint32_t y);

// Stores the sample as pixel (x, y) of the layout: the colour in the colour formats, the level
// in the monochrome ones. Formats whose pixels share chroma take it from the even pixel
// (the even line's in 4:2:0), so a picture is written whole, pixel by pixel, in any order.
void PutPixel(const Layout &layout, uint32_t x, uint32_t y, const Sample &sample, std::span<uint8_t> out);

// Where the parts of the picture lie in a width × height frame.
struct Geometry {
    uint32_t barsBottom;  // the bars fill rows 0 .. barsBottom-1, eight equal columns
    uint32_t rampBottom;  // then the ramp, black at the left to white at the right
    Rect marker;          // where the marker is in frame 0; it moves right by kMarkerStep per frame
    Rect label;           // the board and input, in the band below the ramp
    Rect counter;         // the frame counter
    uint32_t scale;       // screen pixels per font pixel
};
inline constexpr uint32_t kMarkerStep = 4;
inline constexpr uint32_t kCounterDigits = 8;
Geometry GeometryOf(uint32_t width, uint32_t height);

// The words a picture shows: the board and input, and the frame counter (empty in the
// picture without marker and counter). Worked out once per picture: making them for every
// pixel of the text cost more than the rest of the picture.
struct FrameText {
    std::string label;
    std::string counter;
};
FrameText TextOf(const Scene &scene, uint64_t frame);

// The colour of a pixel before adjustments; `text` is TextOf(scene, frame).
Rgb SourcePixel(const Geometry &geometry, const FrameText &text, uint32_t width, uint32_t x, uint32_t y,
                uint64_t frame);

class Generator {
public:
    Generator(const Layout &layout, const Adjustments &adjustments, const Scene &scene, const Sensor &sensor = {});

    const Layout &Shape() const { return layout_; }
    const Adjustments &Adjusted() const { return adjustments_; }
    const Scene &Of() const { return scene_; }
    const Sensor &Through() const { return sensor_; }

    // Frame `frame` into `out`, which holds at least Shape().Size() bytes.
    void Render(uint64_t frame, std::span<uint8_t> out) const;

private:
    void Draw(const Rect &area, uint64_t frame, const FrameText &text, std::span<uint8_t> out) const;
    Rgb Adjust(Rgb colour) const;
    // The pixel at (x, y) of the layout, as the camera's sensor sees it.
    Sample SampleAt(uint32_t x, uint32_t y, uint64_t frame, const FrameText &text) const;
    // An area of the camera's frame, in the layout's coordinates (clipped to it).
    Rect InWindow(const Rect &area) const;

    Layout layout_;
    Adjustments adjustments_;
    Scene scene_;
    Sensor sensor_;
    uint32_t sceneWidth_, sceneHeight_;  // the camera's frame, or the layout
    Geometry geometry_;
    // Asked once rather than for every pixel: whether a camera stands between the scene and the
    // board, and whether the adjustments change anything.
    bool throughCamera_;
    bool adjusting_;
    std::vector<uint8_t> still_;  // the picture without marker and counter
};

}  // namespace korvo::pattern
