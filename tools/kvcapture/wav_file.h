// A WAV file of 16-bit PCM samples written as they come: the header's sizes are unknown
// until the end, so it is written first with room for them and completed by Finish.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace kvcapture {

class WavFile {
public:
    WavFile(uint32_t sampleRate, uint16_t channels) : sampleRate_(sampleRate), channels_(channels) {}
    WavFile(const WavFile &) = delete;
    WavFile &operator=(const WavFile &) = delete;
    // Closes the file; one not finished is left with a header that says no data.
    ~WavFile();

    // False (and says why on standard error) when the file cannot be written.
    bool Create(const std::string &path);
    // Interleaved little-endian samples, whole frames.
    bool Append(std::span<const uint8_t> samples);
    // Writes the sizes into the header and closes the file.
    bool Finish();

    uint64_t DataBytes() const { return dataBytes_; }

private:
    bool WriteHeader();
    bool Failed(const char *what);

    uint32_t sampleRate_;
    uint16_t channels_;
    std::string path_;
    std::FILE *file_ = nullptr;
    uint64_t dataBytes_ = 0;
};

}  // namespace kvcapture
