/*
 * Draws a test picture: colour bars over the top two thirds, then a grey ramp carrying a marker
 * that moves with the frame number, then a black band holding a board-and-input label and a frame
 * counter. Generator draws the whole picture once into still_, with no marker and no counter;
 * Render copies that still and redraws only the marker's and the counter's rectangles. Every pixel
 * goes through PutPixel, which writes a Sample into the packed or planar layout StandardLayout
 * built for the format code. With a camera sensor set, samples come from SampleAt, which windows,
 * lights and mosaics the scene.
 */
#include "pattern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>

namespace korvo::pattern {
namespace {

constexpr uint64_t kNoFrame = UINT64_MAX;  // the still picture: no marker, an empty counter
constexpr Rgb kMarkerColour{255, 255, 0};
constexpr Rgb kTextColour{255, 255, 255};
constexpr Rgb kBandColour{0, 0, 0};
constexpr uint32_t kGlyphWidth = 5;
constexpr uint32_t kGlyphHeight = 7;
constexpr uint32_t kCellWidth = kGlyphWidth + 1;
// Bytes ahead of the picture in the 0x408 layout; Render puts the sample count in the first four
// of them.
constexpr uint32_t kByteStreamHeader = 256;

// A 5 × 7 block font: one row per byte, the leftmost pixel in bit 4.
struct Glyph {
    char character;
    uint8_t rows[kGlyphHeight];
};
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
};

// Each character's place in the font, looked up for every pixel of the text.
constexpr std::array<int8_t, 128> kGlyphIndex = [] {
    std::array<int8_t, 128> index{};
    index.fill(-1);
    // Each font character's slot gets its index; every other of the 128 codes keeps -1.
    for (size_t i = 0; i < std::size(kFont); ++i) index[static_cast<size_t>(kFont[i].character)] = int8_t(i);
    return index;
}();

const Glyph *GlyphOf(char character) {
    auto code = static_cast<unsigned char>(character);
    // After the cast, a negative char is 128 or more and falls outside the table.
    if (code >= kGlyphIndex.size() || kGlyphIndex[code] < 0) return nullptr;  // a space
    return &kFont[kGlyphIndex[code]];
}

// Rounds to nearest before clamping, so 254.6 gives 255 and -3.2 gives 0.
uint8_t Clamp(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

std::string LabelOf(const Scene &scene) {
    // Each number is cut to two digits so the label fits the seven cells GeometryOf allows: board
    // 123 and input 4 give "B23 I4".
    return "B" + std::to_string(scene.board % 100) + " I" + std::to_string(scene.input % 100);
}

bool Inside(const Rect &rect, uint32_t x, uint32_t y) {
    // Written as differences, so rect.x + rect.width is never computed and cannot wrap.
    return x >= rect.x && x - rect.x < rect.width && y >= rect.y && y - rect.y < rect.height;
}

// Whether the text's pixel at (x, y) inside `rect` is lit, at `scale` pixels per font pixel.
bool TextPixel(const std::string &text, const Rect &rect, uint32_t scale, uint32_t x, uint32_t y) {
    // Screen pixels become font pixels, and each cell is kCellWidth columns whose last is a blank
    // gap. At scale 4, 27 pixels in is font column 6: cell 1, its first column.
    uint32_t column = (x - rect.x) / scale, row = (y - rect.y) / scale;
    uint32_t cell = column / kCellWidth, inCell = column % kCellWidth;
    if (cell >= text.size() || inCell >= kGlyphWidth || row >= kGlyphHeight) return false;
    const Glyph *glyph = GlyphOf(text[cell]);
    return glyph && (glyph->rows[row] >> (kGlyphWidth - 1 - inCell) & 1) != 0;
}

std::string CounterText(uint64_t frame) {
    // The modulus keeps at most eight digits, and leading zeros pad the text out to
    // kCounterDigits.
    std::string digits = std::to_string(frame % 100'000'000);
    return std::string(kCounterDigits - digits.size(), '0') + digits;
}

// 640 × 480 gives min(4, 4) = 4 and 1920 × 1080 gives min(12, 9) = 9; anything under 160 × 120
// still gets 1.
uint32_t ScaleOf(uint32_t width, uint32_t height) { return std::max(1u, std::min(width / 160, height / 120)); }

void Put8(std::span<uint8_t> out, size_t at, uint8_t value) {
    // Writes past the buffer are dropped, so a buffer smaller than the layout loses pixels instead
    // of being overrun.
    if (at < out.size()) out[at] = value;
}

void Put16(std::span<uint8_t> out, size_t at, uint16_t value) {
    if (at + 1 < out.size()) {
        out[at] = static_cast<uint8_t>(value);
        out[at + 1] = static_cast<uint8_t>(value >> 8);
    }
}

}  // namespace

Yuv ToYuv(Rgb c) {
    int r = c.r, g = c.g, b = c.b;
    // Fixed-point weights over 256, with 128 added to round: white gives Y = ((220 · 255 + 128) >>
    // 8) + 16 = 235 and U = V = 128, and black gives 16, 128, 128.
    return {static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
            static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
            static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

// The weights sum to 256, so every grey keeps its level and white stays 255.
uint8_t ToGrey(Rgb c) { return static_cast<uint8_t>((77 * c.r + 150 * c.g + 29 * c.b + 128) >> 8); }

size_t Layout::Size() const {
    size_t size = 0;
    for (uint32_t i = 0; i < planeCount; ++i)
        size = std::max(size, planes[i].offset + planes[i].pitch * planes[i].height);
    return size;
}

uint32_t FormatOf(uint32_t code) {
    switch (code) {
    // Known codes map to themselves and any other falls back to 0x20, so BitsPerPixel and
    // StandardLayout treat an unknown code as that format.
    case 0x0F:
    case 0x10:
    case 0x18:
    case 0x20:
    case 0x10C:
    case 0x10F:
    case 0x110:
    case 0x111:
    case 0x120:
    case 0x208:
    case 0x20A:
    case 0x20C:
    case 0x20D:
    case 0x210:
    case 0x408:
    case 0x808:
    case 0x1018:
    case 0x1118:
    case 0x1130:
    case 0x2018: return code;
    default: return 0x20;
    }
}

uint32_t BitsPerPixel(uint32_t code) {
    switch (FormatOf(code)) {
    case 0x0F: return 15;
    case 0x10:
    case 0x10C:
    case 0x10F:
    case 0x110:
    case 0x111:
    case 0x210: return 16;
    case 0x18:
    case 0x1018:
    case 0x1118:
    case 0x2018: return 24;
    case 0x120:
    case 0x20A: return 10;
    case 0x208:
    case 0x408:
    case 0x808: return 8;
    case 0x20C: return 12;
    case 0x20D: return 14;
    case 0x1130: return 48;
    default: return 32;
    }
}

Layout StandardLayout(uint32_t code, uint32_t width, uint32_t height) {
    Layout layout;
    layout.format = FormatOf(code);
    layout.width = width;
    layout.height = height;
    size_t w = width, h = height, area = w * h;
    auto plane = [](size_t offset, size_t pitch, size_t planeWidth, size_t planeHeight) {
        return Plane{offset, pitch, static_cast<uint32_t>(planeWidth), static_cast<uint32_t>(planeHeight)};
    };
    auto planar = [&](Plane luma, Plane u, Plane v) {
        layout.planes = {luma, u, v};
        layout.planeCount = 3;
    };
    switch (layout.format) {
    case 0x10C:
        // A full-size plane, then two planes halved both ways, back to back: at 640 × 480 they
        // start at 0, 307200 and 384000, 460800 bytes in all.
        planar(plane(0, w, w, h), plane(area, w / 2, w / 2, h / 2),
               plane(area + (w / 2) * (h / 2), w / 2, w / 2, h / 2));
        break;
    case 0x111:
        planar(plane(0, w, w, h), plane(area, w / 2, w / 2, h), plane(area + (w / 2) * h, w / 2, w / 2, h));
        break;
    // 16-bit samples: the luma pitch is 2w bytes, and each chroma line holds w / 2 samples in w
    // bytes.
    case 0x120: planar(plane(0, 2 * w, w, h), plane(2 * area, w, w / 2, h), plane(3 * area, w, w / 2, h)); break;
    case 0x1018:
    case 0x1118: planar(plane(0, w, w, h), plane(area, w, w, h), plane(2 * area, w, w, h)); break;
    case 0x1130: planar(plane(0, 2 * w, w, h), plane(2 * area, 2 * w, w, h), plane(4 * area, 2 * w, w, h)); break;
    case 0x408: layout.planes[0] = plane(kByteStreamHeader, w, w, h); break;
    // Packed: bytes per pixel are rounded up from the bits, so 15, 10, 12 and 14 bits take two
    // bytes and 24 bits take three.
    default: layout.planes[0] = plane(0, w * ((BitsPerPixel(code) + 7) / 8), w, h); break;
    }
    return layout;
}

Geometry GeometryOf(uint32_t width, uint32_t height) {
    Geometry geometry{};
    geometry.barsBottom = height * 2 / 3;
    geometry.rampBottom = height * 5 / 6;
    uint32_t scale = ScaleOf(width, height);
    geometry.scale = scale;
    uint32_t rampHeight = geometry.rampBottom - geometry.barsBottom;
    uint32_t marker = std::max(1u, rampHeight / 2);
    geometry.marker = {0, geometry.barsBottom + (rampHeight - std::min(marker, rampHeight)) / 2,
                       std::min(marker, width), std::min(marker, rampHeight)};
    uint32_t bandHeight = height - geometry.rampBottom;
    uint32_t textHeight = std::min(kGlyphHeight * scale, bandHeight);
    uint32_t textTop = geometry.rampBottom + (bandHeight - textHeight) / 2;
    uint32_t counterWidth = std::min(kCounterDigits * kCellWidth * scale, width);
    // The counter hangs from the right edge with a two-font-pixel margin, and the label gets what
    // room is left of it; each min keeps a narrow picture's unsigned sums from going below 0.
    uint32_t margin = std::min(2 * scale, width - counterWidth);
    geometry.counter = {width - counterWidth - margin, textTop, counterWidth, textHeight};
    // Seven cells: the longest label LabelOf makes.
    uint32_t labelWidth = std::min(7 * kCellWidth * scale, geometry.counter.x);
    geometry.label = {std::min(2 * scale, geometry.counter.x - labelWidth), textTop, labelWidth, textHeight};
    return geometry;
}

namespace {

Rect MarkerAt(const Geometry &geometry, uint32_t width, uint64_t frame) {
    Rect marker = geometry.marker;
    // The marker's possible left edges run from 0 to width - marker.width, so it stays in the
    // picture: width 640 and a 40-wide marker give 601 positions.
    uint32_t travel = width - marker.width + 1;
    marker.x = static_cast<uint32_t>((frame * kMarkerStep) % travel);
    return marker;
}

}  // namespace

FrameText TextOf(const Scene &scene, uint64_t frame) {
    return {LabelOf(scene), frame == kNoFrame ? std::string() : CounterText(frame)};
}

namespace {

// SourcePixel, inlined into the loops that draw: through a call, a colour's three bytes went out
// byte by byte and came back as a word, which stalled every pixel.
inline Rgb ColourAt(const Geometry &geometry, const FrameText &text, uint32_t width, uint32_t x, uint32_t y,
                    uint64_t frame) {
    // Eight equal bars by column: at width 640, x = 100 gives 800 / 640, bar 1.
    if (y < geometry.barsBottom) return kBars[std::min<size_t>(7, size_t{x} * 8 / width)];
    if (y < geometry.rampBottom) {
        if (frame != kNoFrame && Inside(MarkerAt(geometry, width, frame), x, y)) return kMarkerColour;
        // The ramp runs from 0 at the left column to 255 at the right; a picture one pixel wide
        // stays black and so avoids dividing by zero.
        auto level = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
        return {level, level, level};
    }
    uint32_t scale = geometry.scale;
    if (Inside(geometry.label, x, y) && TextPixel(text.label, geometry.label, scale, x, y)) return kTextColour;
    if (Inside(geometry.counter, x, y) && TextPixel(text.counter, geometry.counter, scale, x, y)) return kTextColour;
    return kBandColour;
}

}  // namespace

Rgb SourcePixel(const Geometry &geometry, const FrameText &text, uint32_t width, uint32_t x, uint32_t y,
                uint64_t frame) {
    return ColourAt(geometry, text, width, x, y, frame);
}

uint32_t BayerComponent(Sensor::Sampling sampling, uint32_t x, uint32_t y) {
    // The mosaics by their first row: RG/GB, GR/BG, GB/RG, BG/GR.
    static constexpr uint32_t kMosaics[4][2][2] = {
        {{0, 1}, {1, 2}}, {{1, 0}, {2, 1}}, {{1, 2}, {0, 1}}, {{2, 1}, {1, 0}}};
    // The sampling must be one of the four Bayer samplings, which this subtraction turns into 0 to
    // 3. Components 0, 1 and 2 are red, green and blue: kBayerRg at (1, 1) gives 2.
    auto mosaic = static_cast<uint32_t>(sampling) - static_cast<uint32_t>(Sensor::Sampling::kBayerRg);
    return kMosaics[mosaic][y % 2][x % 2];
}

// A zero frame size in the sensor means the scene is the output's size. A sensor or adjustments
// other than the defaults turn on the camera path or the adjusting path. The still is drawn with
// kNoFrame, so it carries neither marker nor counter.
Generator::Generator(const Layout &layout, const Adjustments &adjustments, const Scene &scene, const Sensor &sensor)
    : layout_(layout),
      adjustments_(adjustments),
      scene_(scene),
      sensor_(sensor),
      sceneWidth_(sensor.frameWidth ? sensor.frameWidth : layout.width),
      sceneHeight_(sensor.frameHeight ? sensor.frameHeight : layout.height),
      geometry_(GeometryOf(sceneWidth_, sceneHeight_)),
      throughCamera_(sensor != Sensor{}),
      adjusting_(adjustments != Adjustments{}),
      still_(layout.Size()) {
    Draw({0, 0, layout.width, layout.height}, kNoFrame, TextOf(scene_, kNoFrame), still_);
}

void Generator::Render(uint64_t frame, std::span<uint8_t> out) const {
    // Starting from the still wipes the previous frame's marker, so only the marker's and the
    // counter's rectangles need drawing again.
    std::memcpy(out.data(), still_.data(), std::min(out.size(), still_.size()));
    if (layout_.format == 0x408 && out.size() >= 4) {
        // The byte-stream header gets the sample count, width × height, as a native-endian 32-bit
        // word.
        auto length = static_cast<uint32_t>(size_t{layout_.planes[0].width} * layout_.planes[0].height);
        std::memcpy(out.data(), &length, sizeof length);
    }
    const FrameText text = TextOf(scene_, frame);
    Draw(InWindow(MarkerAt(geometry_, sceneWidth_, frame)), frame, text, out);
    Draw(InWindow(geometry_.counter), frame, text, out);
}

Rect Generator::InWindow(const Rect &area) const {
    // Clips [start, start + length) to [origin, origin + size) and makes it relative to origin:
    // start 100, length 40, origin 120 and size 640 give x 0, width 20.
    auto clip = [](uint32_t start, uint32_t length, uint32_t origin, uint32_t size) {
        uint32_t from = std::clamp(start, origin, origin + size),
                 to = std::clamp(start + length, origin, origin + size);
        return std::pair{from - origin, to - from};
    };
    auto [x, width] = clip(area.x, area.width, sensor_.left, layout_.width);
    auto [y, height] = clip(area.y, area.height, sensor_.top, layout_.height);
    return {x, y, width, height};
}

Sample Generator::SampleAt(uint32_t x, uint32_t y, uint64_t frame, const FrameText &text) const {
    using enum Sensor::Sampling;
    const Sensor &sensor = sensor_;
    // x and y are output coordinates; sx and sy are the scene's, shifted by the sensor's window.
    uint32_t sx = x + sensor.left, sy = y + sensor.top;
    const uint32_t full = (1u << sensor.sampleBits) - 1;
    auto fromLevel = [&](uint32_t level) {
        // The grey form keeps the top eight bits: a 10-bit 1023 gives 255.
        auto grey = static_cast<uint8_t>(level >> (sensor.sampleBits - 8));
        return Sample{{grey, grey, grey}, static_cast<uint16_t>(level), sensor.sampleBits};
    };
    if (sx >= sceneWidth_ || sy >= sceneHeight_) return fromLevel(0);  // past the camera's frame
    // A diagonal ramp that wraps at the sample's full scale.
    if (sensor.testPattern) return fromLevel((sx + sy) & full);
    Rgb c = Adjust(ColourAt(geometry_, text, sceneWidth_, sx, sy, frame));
    auto scaled = [&](uint8_t value) {
        // The component times light, brought to full scale, rounded and capped at full: 255 at
        // light 1 and 10 bits gives 1023.
        return static_cast<uint32_t>(std::min<double>(full, std::round(value * sensor.light * full / 255)));
    };
    switch (sensor.sampling) {
    case kColour: {
        auto eight = [&](uint8_t value) { return static_cast<uint8_t>(scaled(value) >> (sensor.sampleBits - 8)); };
        Rgb lit{eight(c.r), eight(c.g), eight(c.b)};
        return {lit, ToGrey(lit), 8};
    }
    case kMono: return fromLevel(scaled(ToGrey(c)));
    default: {
        const uint8_t components[] = {c.r, c.g, c.b};
        return fromLevel(scaled(components[BayerComponent(sensor.sampling, sx, sy)]));
    }
    }
}

Rgb Generator::Adjust(Rgb c) const {
    if (!adjusting_) return c;
    double y = 16 + 0.257 * c.r + 0.504 * c.g + 0.098 * c.b;
    double u = -0.148 * c.r - 0.291 * c.g + 0.439 * c.b;
    double v = 0.439 * c.r - 0.368 * c.g - 0.071 * c.b;
    // Contrast scales luma about 16 by contrast / 128, and brightness adds its distance from 128,
    // so 128 leaves both unchanged.
    y = (y - 16) * adjustments_.contrast / 128.0 + 16 + (adjustments_.brightness - 128);
    // Hue turns the U/V vector by (hue - 128) / 128 · π, so 0 gives -π and 128 no turn; saturation
    // scales the vector by saturation / 128.
    double angle = (adjustments_.hue - 128) / 128.0 * std::numbers::pi;
    double saturation = adjustments_.saturation / 128.0;
    double u2 = (u * std::cos(angle) - v * std::sin(angle)) * saturation;
    double v2 = (u * std::sin(angle) + v * std::cos(angle)) * saturation;
    double luma = 1.164 * (y - 16);
    return {Clamp(luma + 1.596 * v2), Clamp(luma - 0.813 * v2 - 0.391 * u2), Clamp(luma + 2.018 * u2)};
}

// Every pixel of `area` (widened to whole chroma samples), into the format's planes.
void Generator::Draw(const Rect &area, uint64_t frame, const FrameText &text, std::span<uint8_t> out) const {
    // The start rounds down to even and the end up, capped at the layout, so each shared chroma
    // group is drawn whole: x 5 and width 10 give columns 4 to 15.
    uint32_t x0 = area.x & ~1u, y0 = area.y & ~1u;
    uint32_t x1 = std::min(layout_.width, (area.x + area.width + 1) & ~1u);
    uint32_t y1 = std::min(layout_.height, (area.y + area.height + 1) & ~1u);
    if (throughCamera_) {
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) PutPixel(layout_, x, y, SampleAt(x, y, frame, text), out);
        return;
    }
    // Without a camera a pixel's sample follows from its colour alone, and neighbours mostly
    // share their colour: each run of one colour is adjusted once.
    std::optional<Rgb> runColour;
    Sample sample{};
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            const Rgb colour = ColourAt(geometry_, text, layout_.width, x, y, frame);
            if (colour != runColour) {
                const Rgb adjusted = Adjust(colour);
                sample = {adjusted, ToGrey(adjusted), 8};
                runColour = colour;
            }
            PutPixel(layout_, x, y, sample, out);
        }
}

void PutPixel(const Layout &layout, uint32_t x, uint32_t y, const Sample &sample, std::span<uint8_t> out) {
    const uint32_t format = layout.format;
    const std::array<Plane, 3> &p = layout.planes;
    // For the 0x2xx codes the low byte is the sample width, so the shift is that width less 8:
    // 0x20C gives 4 and 0x208 gives 0.
    const uint32_t monoShift = (format & 0xFF00) == 0x200 ? (format & 0xFF) - 8 : 0;
    const size_t row0 = p[0].offset + size_t{y} * p[0].pitch;
    const size_t row1 = p[1].offset + size_t{y} * p[1].pitch;
    const size_t row2 = p[2].offset + size_t{y} * p[2].pitch;
    const Rgb c = sample.colour;
    switch (format) {
    case 0x0F: Put16(out, row0 + 2 * x, static_cast<uint16_t>((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3)); break;
    case 0x10: Put16(out, row0 + 2 * x, static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3)); break;
    case 0x18: Put8(out, row0 + 3 * x, c.b), Put8(out, row0 + 3 * x + 1, c.g), Put8(out, row0 + 3 * x + 2, c.r); break;
    case 0x2018:
        Put8(out, row0 + 3 * x, c.r), Put8(out, row0 + 3 * x + 1, c.g), Put8(out, row0 + 3 * x + 2, c.b);
        break;
    case 0x1018: Put8(out, row0 + x, c.r), Put8(out, row1 + x, c.g), Put8(out, row2 + x, c.b); break;
    case 0x10C: {
        Yuv q = ToYuv(c);
        Put8(out, row0 + x, q.y);
        // Chroma is taken from the top-left pixel of each 2 × 2 group rather than their mean;
        // Draw's widening to even rows and columns keeps that pixel in any redrawn area.
        if (x % 2 == 0 && y % 2 == 0 && x / 2 < p[1].width && y / 2 < p[1].height) {
            size_t at = size_t{y / 2} * p[1].pitch + x / 2;
            Put8(out, p[1].offset + at, q.u), Put8(out, p[2].offset + at, q.v);
        }
        break;
    }
    case 0x111: {
        Yuv q = ToYuv(c);
        Put8(out, row0 + x, q.y);
        if (x % 2 == 0 && x / 2 < p[1].width) Put8(out, row1 + x / 2, q.u), Put8(out, row2 + x / 2, q.v);
        break;
    }
    case 0x1118: {
        Yuv q = ToYuv(c);
        Put8(out, row0 + x, q.y), Put8(out, row1 + x, q.u), Put8(out, row2 + x, q.v);
        break;
    }
    case 0x120: {
        Yuv q = ToYuv(c);
        Put16(out, row0 + 2 * x, static_cast<uint16_t>(q.y << 2));
        // The chroma planes hold a 16-bit sample for every second pixel, so for an even x the byte
        // offset x is sample x / 2: x 6 is byte 6, sample 3.
        if (x % 2 == 0 && x / 2 < p[1].width)
            Put16(out, row1 + x, static_cast<uint16_t>(q.u << 2)),
                Put16(out, row2 + x, static_cast<uint16_t>(q.v << 2));
        break;
    }
    case 0x1130: {
        Yuv q = ToYuv(c);
        Put16(out, row0 + 2 * x, static_cast<uint16_t>(q.y << 2));
        Put16(out, row1 + 2 * x, static_cast<uint16_t>(q.u << 2));
        Put16(out, row2 + 2 * x, static_cast<uint16_t>(q.v << 2));
        break;
    }
    case 0x10F:
    case 0x110: {
        size_t pair = row0 + 4 * size_t{x / 2};
        // Two pixels share four bytes: with width 5 and a 10-byte pitch, pixel 4 would need bytes
        // 8 to 11 and is skipped.
        if (4 * size_t{x / 2} + 4 > p[0].pitch) break;  // an odd last pixel has no pair
        Yuv q = ToYuv(c);
        bool uyvy = format == 0x10F;
        // The even pixel writes its luma and the pair's chroma, and the odd pixel writes only its
        // luma, so 0x10F comes out U Y V Y and 0x110 Y U Y V.
        if (x % 2 == 0) {
            Put8(out, pair + (uyvy ? 1 : 0), q.y);
            Put8(out, pair + (uyvy ? 0 : 1), q.u);
            Put8(out, pair + (uyvy ? 2 : 3), q.v);
        } else {
            Put8(out, pair + (uyvy ? 3 : 2), q.y);
        }
        break;
    }
    case 0x208:
    case 0x808:
    case 0x408: Put8(out, row0 + x, static_cast<uint8_t>(sample.level >> (sample.bits - 8))); break;
    case 0x20A:
    case 0x20C:
    case 0x20D:
    case 0x210: {
        // A sample narrower than the format is shifted up; a wider one loses its low bits.
        uint32_t formatBits = 8 + monoShift;
        // For 0x20A an 8-bit 200 becomes 800, and a 12-bit 4095 becomes 1023.
        uint32_t level = sample.bits <= formatBits ? sample.level << (formatBits - sample.bits)
                                                   : sample.level >> (sample.bits - formatBits);
        Put16(out, row0 + 2 * x, static_cast<uint16_t>(level));
        break;
    }
    default:  // 32-bit: B, G, R, X
        Put8(out, row0 + 4 * x, c.b), Put8(out, row0 + 4 * x + 1, c.g), Put8(out, row0 + 4 * x + 2, c.r);
        Put8(out, row0 + 4 * x + 3, 0);
        break;
    }
}

}  // namespace korvo::pattern
