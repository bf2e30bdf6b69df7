/*
 * Makes the one shared screen picture and keeps the display's root window in step with it. Get
 * builds it on the display when a connection exists, and in memory otherwise. Locked and Unlocked
 * count primary-surface locks and wake the scan-out thread. Put copies the whole picture to the
 * root window under the connection's lock.
 */
#include "screen.h"

#include <chrono>

namespace ddraw {

std::shared_ptr<Screen> Screen::Get() {
    static std::mutex made;
    // Only a weak reference is kept, so the screen goes when the last surface drops it and the
    // next Get makes a new one. A failed make leaves this empty, so a later call tries again.
    static std::weak_ptr<Screen> current;
    std::lock_guard guard(made);
    if (auto screen = current.lock()) return screen;
    std::shared_ptr<Screen> screen(new Screen);
    Connection *connection = Connection::Get();
    if (connection ? !screen->MakeOnDisplay(*connection) : !screen->MakeInMemory()) return nullptr;
    current = screen;
    return screen;
}

bool Screen::MakeOnDisplay(Connection &connection) {
    std::lock_guard guard(connection.Lock());
    image_ = XImageBuffer::Create(connection, connection.ScreenWidth(), connection.ScreenHeight());
    // It starts as what the screen shows, as the system's primary surface does.
    if (!image_ || !image_->Get(connection.Root(), 0, 0)) {
        image_.reset();
        return false;
    }
    connection_ = &connection;
    data_ = image_->Data();
    pitch_ = image_->Pitch();
    width_ = image_->Width();
    height_ = image_->Height();
    layout_ = connection.ScreenLayout();
    return true;
}

bool Screen::MakeInMemory() {
    width_ = kMemoryScreenWidth;
    height_ = kMemoryScreenHeight;
    pitch_ = size_t(width_) * 4;
    layout_ = *RgbLayout(32);
    memory_ = MappedMemory::Allocate(pitch_ * height_);
    data_ = memory_ ? memory_->Data() : nullptr;
    return data_ != nullptr;
}

Screen::~Screen() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Joined before the image is released, so a Put still running never uses a released image.
    if (scanOut_.joinable()) scanOut_.join();
    if (image_) {
        std::lock_guard guard(connection_->Lock());
        image_.reset();
    }
}

void Screen::Locked() {
    if (!connection_) return;
    {
        std::lock_guard guard(lock_);
        ++locks_;
        // The thread starts on the first lock and then stays for the screen's life.
        if (!scanOut_.joinable()) scanOut_ = std::thread([this] { ScanOut(); });
    }
    changed_.notify_all();
}

void Screen::Unlocked() {
    if (!connection_) return;
    {
        std::lock_guard guard(lock_);
        if (locks_ == 0) return;
        --locks_;
    }
    changed_.notify_all();
    // Each unlock puts the picture at once, rather than waiting up to one period.
    Put();
}

void Screen::ScanOut() {
    const auto period = std::chrono::microseconds(1'000'000 / kScanOutHz);
    std::unique_lock guard(lock_);
    while (true) {
        changed_.wait(guard, [&] { return stopping_ || locks_ > 0; });
        if (stopping_) return;
        // lock_ is dropped while putting, so Locked and Unlocked are not held up behind the
        // connection.
        guard.unlock();
        Put();
        guard.lock();
        // Waits one period (1,000,000 / 60 = 16,666 microseconds) and ends early only for
        // stopping; other notifications do not shorten it.
        changed_.wait_for(guard, period, [&] { return stopping_; });
    }
}

void Screen::Put() {
    std::lock_guard guard(connection_->Lock());
    image_->Put(connection_->Root(), connection_->PutContext(), 0, 0, width_, height_);
}

}  // namespace ddraw
