// A file being written that is kept only when it was written completely.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace korvo::imaging {

// Removes `path` on destruction unless Keep() was called: a writer that fails halfway
// must not leave a truncated image that looks like a saved one. Only a regular file is
// removed: a device or pipe named as the output (/dev/stdout, say) is not ours to delete.
class PartialFile {
public:
    // `fd` is the open file at `path`, or -1 when nothing was opened.
    PartialFile(std::filesystem::path path, int fd);
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;
    ~PartialFile();
    void Keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

// A stdio stream over a new (or truncated) file. Failures are described in the `error`
// string given at construction.
class OutputFile {
public:
    OutputFile(const std::filesystem::path &path, std::string &error);
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile();

    // Null when the file could not be created.
    std::FILE *Stream() const { return stream_; }
    bool Write(std::span<const std::uint8_t> bytes);
    // Flushes and closes; the file stays only when every byte reached it.
    bool Close();

private:
    bool Fail(const char *what);

    std::string &error_;
    std::FILE *stream_;
    PartialFile partial_;
};

}  // namespace korvo::imaging
