/*
 * Streams 16-bit PCM into a WAV file. Create writes a 44-byte header whose sizes are still zero,
 * Append writes raw bytes and counts them, and Finish seeks back, rewrites the header with the
 * final count and closes the file. Calls must go in that order, and each failure is reported on
 * standard error through Failed.
 */
#include "wav_file.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace kvcapture {
namespace {

constexpr uint16_t kBitsPerSample = 16;
constexpr uint16_t kPcmFormat = 1;
constexpr uint32_t kHeaderBytes = 44;
// The chunk sizes are 32-bit; the RIFF size counts everything after its own field.
constexpr uint64_t kMostDataBytes = std::numeric_limits<uint32_t>::max() - (kHeaderBytes - 8);

// Little-endian, low byte first: 0x1234 is stored as 34 12.
void Put16(uint8_t *at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void Put32(uint8_t *at, uint32_t value) {
    Put16(at, uint16_t(value));
    Put16(at + 2, uint16_t(value >> 16));
}

}  // namespace

WavFile::~WavFile() {
    if (file_) std::fclose(file_);
}

bool WavFile::Create(const std::string &path) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return Failed("cannot create");
    return WriteHeader();
}

bool WavFile::Append(std::span<const uint8_t> samples) {
    // Checked before writing, so the header's 32-bit sizes cannot wrap.
    if (dataBytes_ + samples.size() > kMostDataBytes) {
        std::fprintf(stderr, "kvcapture: %s: a WAV file holds at most 4 GiB\n", path_.c_str());
        return false;
    }
    if (std::fwrite(samples.data(), 1, samples.size(), file_) != samples.size()) return Failed("cannot write");
    dataBytes_ += samples.size();
    return true;
}

bool WavFile::Finish() {
    // Overwrites the zero-size header written by Create.
    if (std::fseek(file_, 0, SEEK_SET) != 0 || !WriteHeader()) return Failed("cannot write");
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    // Failed always returns false, so this yields whether fclose succeeded and reports errno when
    // it did not.
    return closed || Failed("cannot write");
}

bool WavFile::WriteHeader() {
    // Bytes per frame: for 2 channels, 2 * 16 / 8 = 4.
    const uint16_t blockAlign = uint16_t(channels_ * kBitsPerSample / 8);
    uint8_t header[kHeaderBytes];
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its first 8 bytes: 36 plus the data bytes.
    Put32(header + 4, uint32_t(kHeaderBytes - 8 + dataBytes_));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);  // the format chunk's size
    Put16(header + 20, kPcmFormat);
    Put16(header + 22, channels_);
    Put32(header + 24, sampleRate_);
    Put32(header + 28, sampleRate_ * blockAlign);  // bytes a second
    Put16(header + 32, blockAlign);
    Put16(header + 34, kBitsPerSample);
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, uint32_t(dataBytes_));
    if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) return Failed("cannot write");
    return true;
}

bool WavFile::Failed(const char *what) {
    std::fprintf(stderr, "kvcapture: %s %s: %s\n", what, path_.c_str(), std::strerror(errno));
    return false;
}

}  // namespace kvcapture
