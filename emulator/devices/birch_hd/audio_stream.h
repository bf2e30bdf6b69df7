// The Birch HD's audio: 48 000 Hz stereo, 16-bit little-endian samples interleaved, a
// 1000 Hz sine at half full scale on both channels. While capture is on and a buffer is
// connected (CMD_AUDIO_SET_SURFACE), the stream fills it block by block and announces each
// block with EVT_UNLOCK_DEST {byte count, slot, sequence number}; the buffer is then the
// host's until CMD_UNLOCK_DEST {slot}.
//
// - A block is 100 ms (4800 frames, 19 200 bytes), or as many whole frames as the buffer
//   holds when that is less. It is due when its last sample has been heard, so the stream
//   keeps real time whatever the block size.
// - A block that finds the buffer still held is dropped and counted. It still takes its
//   sequence number and its samples' time: the host sees the gap, and the tone in the next
//   block goes on where the lost block would have ended.
// - The sequence number and the tone's phase start at 0 when a buffer is connected; while
//   capture is off the stream stands still and resumes where it stopped.
#pragma once

#include "bus/host_memory.h"
#include "video/video.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korvo::emulator {

inline constexpr uint32_t kAudioRate = 48000;
inline constexpr uint32_t kAudioFrameBytes = 4;  // two 16-bit channels
inline constexpr uint32_t kAudioBlockFrames = kAudioRate / 10;
inline constexpr uint32_t kToneHz = 1000;
inline constexpr int32_t kToneAmplitude = 16384;

// Frames `first` to `first + count` of the tone, as the buffer takes them.
std::vector<uint8_t> ToneFrames(uint64_t first, uint32_t count);

struct AudioStats {
    uint64_t blocks;  // announced
    uint64_t drops;   // found the buffer held
};

class AudioStream {
public:
    // `post` sends an event from the stream's thread; false when it could not.
    explicit AudioStream(Video::Poster post);
    AudioStream(const AudioStream &) = delete;
    AudioStream &operator=(const AudioStream &) = delete;
    ~AudioStream();

    // A program starts (nothing connected, capture off) or stops.
    void Start();
    void Stop();
    void SetCapture(bool on);

    // The buffer's memory, `capacity` bytes of it; false when it holds no whole frame.
    bool Connect(uint32_t slot, std::vector<HostSegment> segments, size_t capacity);
    void Disconnect();
    // Whether `slot` is the stream's; if so its buffer is the stream's again.
    bool Unlock(uint32_t slot);
    AudioStats Stats();

private:
    struct Connection {
        uint32_t slot;
        std::vector<HostSegment> segments;
        uint32_t blockFrames;
        bool held = false;
        uint32_t sequence = 0;
        uint64_t position = 0;  // frames since connected
    };
    void Run();
    void Changed();

    Video::Poster post_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool running_ = false;
    bool capturing_ = false;
    uint64_t generation_ = 0;  // changes whenever the stream's time must start over
    std::optional<Connection> connection_;
    AudioStats stats_{};
    std::thread thread_;  // last: it runs on everything above
};

}  // namespace korvo::emulator
