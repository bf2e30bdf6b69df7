// The four writers behind SaveImage. Each takes a frame already checked to be
// non-empty and readable, and on failure says why in `error` and leaves no file.
#pragma once

#include "image_writers.h"

#include <filesystem>
#include <string>

namespace korvo::imaging {

bool WriteBmp(const FrameView &frame, const std::filesystem::path &path, std::string &error);
bool WriteGrayBmp(const FrameView &frame, const std::filesystem::path &path, std::string &error);
bool WriteJpeg(const FrameView &frame, const std::filesystem::path &path, std::string &error);
bool WriteTiff(const FrameView &frame, const std::filesystem::path &path, std::string &error);

}  // namespace korvo::imaging
