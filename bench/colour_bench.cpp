// Host colour conversion against libyuv, single-threaded, on 1920x1080 images: our every
// instruction-set path this processor runs against libyuv's nearest conversion, in megapixels a
// second (the best of repeated runs, so that a busy machine's pauses do not count), with the
// ratio of our fastest path to libyuv. libyuv rounds its own way; the last column says on how
// many pixels (any channel) it differs from the defining formula, which ours gives exactly.
//
// The image is a smooth gradient with noise: luma (or red) rising left to right, the other
// channels along other directions, each sample plus a uniform -8..8 from a fixed seed.
#include "capture/colour_convert.h"

#include <korvo/korvo.h>

#include <libyuv.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using korvo::colour::ConvertOn;
using korvo::colour::Path;
using korvo::colour::PathName;
using korvo::colour::PathsThisProcessorRuns;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kRuns = 40;

// Three gradient samples with noise for pixel (x, y).
struct Gradient {
    std::mt19937 random{20240601};
    std::uniform_int_distribution<int> noise{-8, 8};
    uint8_t Sample(int x, int y, int channel) {
        const int base = channel == 0   ? 16 + 219 * x / kWidth
                         : channel == 1 ? 40 + 180 * y / kHeight
                                        : 220 - 200 * (x + y) / (kWidth + kHeight);
        return uint8_t(std::clamp(base + noise(random), 0, 255));
    }
};

std::vector<uint8_t> PackedImage(bool uyvy) {
    Gradient gradient;
    std::vector<uint8_t> image(size_t(kWidth) * kHeight * 2);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; x += 2) {
            uint8_t *group = &image[(size_t(y) * kWidth + x) * 2];
            const uint8_t y0 = gradient.Sample(x, y, 0), y1 = gradient.Sample(x + 1, y, 0);
            const uint8_t u = gradient.Sample(x, y, 1), v = gradient.Sample(x, y, 2);
            if (uyvy) {
                group[0] = u, group[1] = y0, group[2] = v, group[3] = y1;
            } else {
                group[0] = y0, group[1] = u, group[2] = y1, group[3] = v;
            }
        }
    }
    return image;
}

std::vector<uint8_t> PlanarImage() {
    Gradient gradient;
    const size_t lumaBytes = size_t(kWidth) * kHeight, chromaBytes = lumaBytes / 4;
    std::vector<uint8_t> image(lumaBytes + 2 * chromaBytes);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) image[size_t(y) * kWidth + x] = gradient.Sample(x, y, 0);
    for (int y = 0; y < kHeight / 2; ++y) {
        for (int x = 0; x < kWidth / 2; ++x) {
            const size_t at = size_t(y) * (kWidth / 2) + x;
            image[lumaBytes + at] = gradient.Sample(2 * x, 2 * y, 1);
            image[lumaBytes + chromaBytes + at] = gradient.Sample(2 * x, 2 * y, 2);
        }
    }
    return image;
}

std::vector<uint8_t> BgrxImage() {
    Gradient gradient;
    std::vector<uint8_t> image(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t *pixel = &image[(size_t(y) * kWidth + x) * 4];
            pixel[2] = gradient.Sample(x, y, 0), pixel[1] = gradient.Sample(x, y, 1);
            pixel[0] = gradient.Sample(x, y, 2), pixel[3] = 255;
        }
    }
    return image;
}

// Megapixels a second of the fastest of kRuns runs.
double MegapixelsPerSecond(const std::function<void()> &convert) {
    convert();  // the destination's pages, and the caches, warm
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        convert();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return double(kWidth) * kHeight / best / 1e6;
}

struct Conversion {
    const char *name;
    int from, to;
    std::vector<uint8_t> source;
    size_t destinationBytes;
    const char *libyuvName;
    std::function<void(const uint8_t *, uint8_t *)> libyuv;
    int pixelBytes;  // of the destination, to compare RGB results pixel by pixel; 0 for 4:2:2
};

// Bytes that differ from ours, counted per pixel of an RGB destination or per plane byte.
double DifferingShare(const Conversion &c, const std::vector<uint8_t> &ours, const std::vector<uint8_t> &theirs) {
    const size_t unit = c.pixelBytes ? size_t(c.pixelBytes) : 1;
    size_t differing = 0, units = ours.size() / unit;
    for (size_t i = 0; i < units; ++i) {
        const size_t compared = c.pixelBytes == 4 ? 3 : unit;  // not the fourth byte
        if (!std::equal(&ours[i * unit], &ours[i * unit] + compared, &theirs[i * unit])) ++differing;
    }
    return 100.0 * double(differing) / double(units);
}

}  // namespace

int main() {
    const int w = kWidth, h = kHeight;
    const size_t pixels = size_t(w) * h;
    std::vector<Conversion> conversions;
    conversions.push_back({"UYVY -> BGRx", KV_FORMAT_UYVY, KV_FORMAT_RGB32, PackedImage(true), pixels * 4, "UYVYToARGB",
                           [=](const uint8_t *in, uint8_t *out) { libyuv::UYVYToARGB(in, 2 * w, out, 4 * w, w, h); },
                           4});
    conversions.push_back(
        {"YUY2 -> BGRx", KV_FORMAT_YUY2, KV_FORMAT_RGB32, PackedImage(false), pixels * 4, "YUY2ToARGB",
         [=](const uint8_t *in, uint8_t *out) { libyuv::YUY2ToARGB(in, 2 * w, out, 4 * w, w, h); }, 4});
    conversions.push_back({"I420 -> BGR24", KV_FORMAT_YUV420_PLANAR, KV_FORMAT_RGB24, PlanarImage(), pixels * 3,
                           "I420ToRGB24",
                           [=](const uint8_t *in, uint8_t *out) {
                               const uint8_t *u = in + pixels, *v = u + pixels / 4;
                               libyuv::I420ToRGB24(in, w, u, w / 2, v, w / 2, out, 3 * w, w, h);
                           },
                           3});
    conversions.push_back({"BGRx -> 4:2:2 planar", KV_FORMAT_RGB32, KV_FORMAT_YUV422_PLANAR, BgrxImage(), pixels * 2,
                           "ARGBToI422",
                           [=](const uint8_t *in, uint8_t *out) {
                               uint8_t *u = out + pixels, *v = u + pixels / 2;
                               libyuv::ARGBToI422(in, 4 * w, out, w, u, w / 2, v, w / 2, w, h);
                           },
                           0});

    const std::vector<Path> paths = PathsThisProcessorRuns();
    std::printf("%dx%d, gradient plus noise, one thread, megapixels a second (best of %d runs)\n\n", w, h, kRuns);
    std::printf("%-22s", "conversion");
    for (Path path : paths) std::printf(" %8s", PathName(path));
    std::printf(" %8s  %-12s %7s  %s\n", "libyuv", "(function)", "ratio", "libyuv differs from the formula");
    for (const Conversion &c : conversions) {
        std::vector<uint8_t> ours(c.destinationBytes, 0), theirs(c.destinationBytes, 0);
        std::printf("%-22s", c.name);
        double fastest = 0;
        for (Path path : paths) {
            const double rate =
                MegapixelsPerSecond([&] { ConvertOn(path, c.from, c.source.data(), w, h, c.to, ours.data()); });
            fastest = std::max(fastest, rate);
            std::printf(" %8.0f", rate);
        }
        const double theirRate = MegapixelsPerSecond([&] { c.libyuv(c.source.data(), theirs.data()); });
        std::printf(" %8.0f  %-12s %6.2fx  %.1f%% of %s\n", theirRate, c.libyuvName, fastest / theirRate,
                    DifferingShare(c, ours, theirs), c.pixelBytes ? "pixels" : "plane bytes");
    }
    return 0;
}
