// Replaces a file only once its new content is complete on disk, and keeps what a replace
// must not lose: links to the file, the file's mode, a file that is set aside.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace korvo {

// The file `path` names once symbolic links are followed; it need not exist. A save writes
// there, so that links stay links. Empty, with `error` set to ELOOP, for a loop of links.
std::string FinalTarget(const std::string &path, int &error);

// Writes `content` with `mode` to a new file beside `path` ("<path>.saving-XXXXXX", locked
// while it is written), flushes it to the disk and renames it over `path`. 0, or the errno
// value of the step that failed; the old file then stays as it was.
int ReplaceFile(const std::string &path, std::string_view content, mode_t mode);

// Removes the new files of earlier replaces of `path` that were never renamed, because their
// writer died: those that no one holds locked.
void RemoveStaleTemporaries(const std::string &path);

// Renames `path` to "<path>.unreadable-YYYYMMDD-HHMMSS" (local time), with "-2", "-3"...
// added when that name is taken. The new name, or empty with `error` set.
std::optional<std::string> MoveAside(const std::string &path, int &error);

// The whole file into `content`: 0, or the errno value of the failure.
int ReadWholeFile(const std::string &path, std::string &content);

}  // namespace korvo
