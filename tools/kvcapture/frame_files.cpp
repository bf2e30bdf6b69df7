/*
 * Replaces every "%d" in a path pattern with the frame number; other characters pass as they are.
 */
#include "frame_files.h"

namespace kvcapture {

bool HasFrameNumber(const std::string &pattern) { return pattern.find("%d") != std::string::npos; }

std::string FramePath(const std::string &pattern, int frame) {
    std::string path;
    const std::string number = std::to_string(frame);
    for (size_t i = 0; i < pattern.size(); ++i) {
        // "f%d.bmp" with frame 3 gives "f3.bmp".
        if (pattern.compare(i, 2, "%d") == 0) {
            path += number;
            ++i;
        } else {
            path += pattern[i];
        }
    }
    return path;
}

}  // namespace kvcapture
