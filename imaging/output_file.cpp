/*
 * Opens an output file through stdio and ties its removal to a PartialFile guard. The guard is
 * built right after fopen, from the stream's descriptor, and deletes the path at destruction
 * unless Close succeeds and calls Keep.
 */
#include "output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace korvo::imaging {

PartialFile::PartialFile(std::filesystem::path path, int fd) : path_(std::move(path)) {
    struct stat status;
    // A failed open, a failed fstat or a file that is not regular starts out as kept, so
    // destruction removes nothing in those cases.
    kept_ = fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode);
}

PartialFile::~PartialFile() {
    std::error_code ignored;
    if (!kept_) std::filesystem::remove(path_, ignored);
}

OutputFile::OutputFile(const std::filesystem::path &path, std::string &error)
    : error_(error), stream_(std::fopen(path.c_str(), "wb")), partial_(path, stream_ ? fileno(stream_) : -1) {
    if (!stream_) Fail("cannot create the file");
}

OutputFile::~OutputFile() {
    if (stream_) std::fclose(stream_);
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size()) return true;
    return Fail("cannot write the file");
}

bool OutputFile::Close() {
    const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
    // fclose may overwrite errno, so the flush's errno is restored when the flush failed, and Fail
    // reports that first cause.
    const int savedErrno = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed) errno = savedErrno;
    if (!flushed || !closed) return Fail("cannot write the file");
    partial_.Keep();
    return true;
}

bool OutputFile::Fail(const char *what) {
    error_ = std::string(what) + ": " + std::strerror(errno);
    return false;
}

}  // namespace korvo::imaging
