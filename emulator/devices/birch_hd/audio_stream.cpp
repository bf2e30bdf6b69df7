/*
 * Generates a stereo sine tone and runs a worker thread that writes it into a connected host
 * buffer one block at a time on a real-time schedule. Every public method changes shared state
 * under mutex_ and calls Changed, which bumps generation_ and wakes the thread; on any change of
 * generation the thread drops its current wait and restarts its timing from the stream's current
 * position. Unlock gives the buffer back between blocks, and a block that falls due while the
 * buffer is still held is dropped.
 */
#include "devices/birch_hd/audio_stream.h"

#include <korvo_wire/mailbox.h>

#include <chrono>
#include <cmath>
#include <numbers>

namespace korvo::emulator {

std::vector<uint8_t> ToneFrames(uint64_t first, uint32_t count) {
    std::vector<uint8_t> bytes(size_t{count} * kAudioFrameBytes);
    for (uint32_t i = 0; i < count; ++i) {
        // The tone repeats every 48 frames; the phase from the remainder stays exact however
        // long the stream runs.
        uint64_t phase = (first + i) * kToneHz % kAudioRate;
        auto sample = static_cast<int16_t>(
            std::lround(kToneAmplitude * std::sin(2 * std::numbers::pi * static_cast<double>(phase) / kAudioRate)));
        auto bits = static_cast<uint16_t>(sample);
        for (uint32_t channel = 0; channel < 2; ++channel) {
            // Each sample is stored low byte first and written to both channels; e.g. a sample of
            // -1 becomes bytes FF FF twice.
            bytes[i * kAudioFrameBytes + channel * 2] = bits & 0xFF;
            bytes[i * kAudioFrameBytes + channel * 2 + 1] = bits >> 8;
        }
    }
    return bytes;
}

AudioStream::AudioStream(Video::Poster post) : post_(std::move(post)), thread_([this] { Run(); }) {}

AudioStream::~AudioStream() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so the thread cannot test its predicate and then miss this change
        // before it waits.
        stopping_ = true;
    }
    changed_.notify_all();
    // Joining before members are destroyed ensures the thread no longer touches the mutex, the
    // connection or the poster.
    thread_.join();
}

void AudioStream::Changed() {
    // Callers hold mutex_; the new generation makes the thread abandon its current block and start
    // its timing over.
    ++generation_;
    changed_.notify_all();
}

void AudioStream::Start() {
    std::lock_guard lock(mutex_);
    running_ = true;
    capturing_ = false;
    // A new program starts without a buffer, so it must connect again, and its sequence and
    // position then begin at 0.
    connection_.reset();
    Changed();
}

void AudioStream::Stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
    Changed();
}

void AudioStream::SetCapture(bool on) {
    std::lock_guard lock(mutex_);
    // Repeating the current setting does not bump the generation, so the running schedule is not
    // restarted.
    if (capturing_ == on) return;
    capturing_ = on;
    Changed();
}

bool AudioStream::Connect(uint32_t slot, std::vector<HostSegment> segments, size_t capacity) {
    // E.g. a 10 000-byte buffer gives 2500-frame blocks, anything of 19 200 bytes or more is
    // capped at 4800 frames, and a 3-byte buffer gives 0 and is refused.
    auto frames = static_cast<uint32_t>(std::min<size_t>(capacity / kAudioFrameBytes, kAudioBlockFrames));
    if (frames == 0) return false;
    std::lock_guard lock(mutex_);
    connection_ = Connection{slot, std::move(segments), frames};
    Changed();
    return true;
}

void AudioStream::Disconnect() {
    std::lock_guard lock(mutex_);
    connection_.reset();
    Changed();
}

bool AudioStream::Unlock(uint32_t slot) {
    std::lock_guard lock(mutex_);
    if (!connection_ || connection_->slot != slot) return false;
    // Only clears the held flag; the schedule is not restarted, and the next due block can use the
    // buffer again.
    connection_->held = false;
    return true;
}

AudioStats AudioStream::Stats() {
    std::lock_guard lock(mutex_);
    return stats_;
}

void AudioStream::Run() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        changed_.wait(lock, [this] { return stopping_ || (running_ && capturing_ && connection_); });
        if (stopping_) break;
        uint64_t generation = generation_;
        Clock::time_point start = Clock::now();
        uint64_t startPosition = connection_->position;
        while (!stopping_ && generation == generation_) {
            Connection &connection = *connection_;
            uint64_t end = connection.position + connection.blockFrames;
            // Due times count from this run's start: with 4800-frame blocks the first is due 100
            // ms after start and the second 200 ms, so rounding never builds up from block to
            // block.
            auto due = start + std::chrono::microseconds((end - startPosition) * 1'000'000 / kAudioRate);
            // A true result means stopping or a state change; the block is abandoned and the outer
            // loop waits for the conditions again.
            if (changed_.wait_until(lock, due, [&] { return stopping_ || generation != generation_; })) break;

            const uint32_t sequence = connection.sequence++;
            const uint64_t first = connection.position;
            // The position moves on even for a dropped block, so the next block's tone continues
            // where the lost one would have ended.
            connection.position = end;
            if (connection.held) {
                ++stats_.drops;
                continue;
            }
            // Marked held before the event is sent: the buffer becomes the host's until
            // CMD_UNLOCK_DEST.
            connection.held = true;
            const uint32_t slot = connection.slot, bytes = connection.blockFrames * kAudioFrameBytes;
            WriteHost(connection.segments, ToneFrames(first, connection.blockFrames));
            // The lock is released while posting so the other methods are not held up; afterwards
            // connection_ may have been replaced or reset, so the reference taken above is not
            // used again.
            lock.unlock();
            const uint32_t words[] = {bytes, slot, sequence};
            bool posted = post_(wire::EVT_UNLOCK_DEST, words);
            lock.lock();
            if (posted) {
                ++stats_.blocks;
            } else if (generation == generation_) {
                // The host was never told of this block: it is not the host's to give back.
                connection_->held = false;
                ++stats_.drops;
            }
        }
    }
}

}  // namespace korvo::emulator
