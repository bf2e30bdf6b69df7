// The screen as primary surfaces see it: one picture that every primary surface of the process
// shares, as they all are the one screen. On a display it is an image of the root window, read
// from the window when made; what is written into it reaches the window by a scan-out thread
// that puts it there at the display's rate while any primary surface is locked (a board writes
// into it all that time, and nothing tells when), and once more when the last lock goes. With
// no display it is memory of kMemoryScreenWidth × kMemoryScreenHeight, 32 bits per pixel.
#pragma once

#include "connection.h"
#include "mapped_memory.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace ddraw {

inline constexpr uint32_t kMemoryScreenWidth = 1024;
inline constexpr uint32_t kMemoryScreenHeight = 768;
// Xvfb has no refresh rate of its own; a common monitor's is taken.
inline constexpr uint32_t kScanOutHz = 60;

class Screen {
public:
    // The screen every primary surface shares while any exists; null when it cannot be made.
    static std::shared_ptr<Screen> Get();
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;
    ~Screen();

    uint8_t *Data() const { return data_; }
    size_t Pitch() const { return pitch_; }
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    const PixelLayout &Layout() const { return layout_; }

    // A primary surface was locked, or unlocked.
    void Locked();
    void Unlocked();

private:
    Screen() = default;
    bool MakeOnDisplay(Connection &connection);
    bool MakeInMemory();
    void ScanOut();
    void Put();

    Connection *connection_ = nullptr;
    std::unique_ptr<XImageBuffer> image_;   // on a display
    std::unique_ptr<MappedMemory> memory_;  // without one
    uint8_t *data_ = nullptr;
    size_t pitch_ = 0;
    uint32_t width_ = 0, height_ = 0;
    PixelLayout layout_;

    std::mutex lock_;  // guards what follows; taken before the connection's
    std::condition_variable changed_;
    uint32_t locks_ = 0;
    bool stopping_ = false;
    std::thread scanOut_;  // from the first lock until the screen goes; idle while nothing is locked
};

}  // namespace ddraw
