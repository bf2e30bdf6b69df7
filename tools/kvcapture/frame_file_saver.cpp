/*
 * A destination callback that writes each frame to a numbered file until the limit, then passes it
 * on and returns the next callback's answer; only the first failure is kept, under a mutex for
 * other threads.
 */
#include "frame_file_saver.h"

#include "frame_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kvcapture {

int32_t FrameFileSaver::OnFrame(void *context, const KvFrameInfo *info) {
    auto *self = static_cast<FrameFileSaver *>(context);
    if (self->saved_ < self->limit_) self->Save(*info);
    return self->next_(self->nextContext_, info);
}

void FrameFileSaver::Save(const KvFrameInfo &info) {
    // The number advances even when the save fails, so numbers count attempts, not files written.
    const std::string path = FramePath(pattern_, int(saved_++));
    bytes_.resize(info.dataSize);
    int size = int(bytes_.size());
    std::string problem;
    if (kvGetSurfaceData(info.destHandle, bytes_.data(), &size) != 0) {
        problem = "the frame's bytes cannot be read";
    } else {
        std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "wb"), std::fclose);
        // release() gives the FILE to fclose directly, so its error is seen and the deleter closes
        // nothing again.
        if (!file || std::fwrite(bytes_.data(), 1, size_t(size), file.get()) != size_t(size) ||
            std::fclose(file.release()) != 0)
            problem = std::strerror(errno);
    }
    if (problem.empty()) return;
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = path + ": cannot write the file (" + problem + ")";
}

std::optional<std::string> FrameFileSaver::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

}  // namespace kvcapture
