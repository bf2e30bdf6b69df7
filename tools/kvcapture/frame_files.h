// The files a grab writes: one path pattern, "%d" standing for the frame number.
#pragma once

#include <string>

namespace kvcapture {

bool HasFrameNumber(const std::string &pattern);
std::string FramePath(const std::string &pattern, int frame);

}  // namespace kvcapture
