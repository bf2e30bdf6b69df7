// Replaces a file only once its new content is complete on disk.
#pragma once

#include <string>
#include <string_view>

namespace korvo {

// Writes `content` to a new file beside `path`, flushes it to the disk and renames it over
// `path`. On any failure the old file stays as it was and false is returned.
bool ReplaceFile(const std::string &path, std::string_view content);

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const std::string &path, std::string &content);

}  // namespace korvo
