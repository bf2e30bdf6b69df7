// Frames with known colours for the writers, a scratch directory, and reading back.
#pragma once

#include "imaging/image_writers.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvo::imaging::test {

struct Rgb {
    std::uint8_t r, g, b;
};

using Pattern = std::function<Rgb(int x, int y)>;

// A distinct colour per pixel, so a misplaced row, column or channel shows.
Rgb Gradient(int x, int y);
// The same for grey frames: red, green and blue equal.
Rgb GreyGradient(int x, int y);

bool IsGrey(PixelLayout layout);

// Pixels in memory in `layout`, each row followed by a few bytes of junk, so a writer
// that ignores the stride reads them. Grey frames store the pattern's blue; samples
// wider than 8 bits hold it in their top 8 bits, over low bits that must not matter.
class TestFrame {
public:
    TestFrame(PixelLayout layout, int width, int height, const Pattern &pattern);
    FrameView View() const;

private:
    PixelLayout layout_;
    int width_, height_;
    std::ptrdiff_t stride_;
    std::vector<std::uint8_t> bytes_;
};

// Each test gets a fresh directory, removed afterwards.
class ImagingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path dir_;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path &path);

// What `file -b` says of the file, or nothing when the tool is not installed.
std::optional<std::string> FileType(const std::filesystem::path &path);

}  // namespace korvo::imaging::test
