// The viewer's live picture under load: an emulated Alder board sends 720 x 480 frames of
// 4 bytes at 1000 frames/s into the view's capture destinations, which forward them to the
// display object drawing into a shown (offscreen) widget. Measures, on the library's callback
// thread, the destination callback's time per frame (median and 99th percentile: it must
// never wait for painting), and the whole viewer process's CPU time per frame; counts the
// paints, which collapse frames that come before them.
#include "emulator_process.h"
#include "live/capture_dests.h"
#include "live/vid_blt_dib.h"

#include <korvo/korvo.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

namespace {

using Clock = std::chrono::steady_clock;
using korvo::viewer::CCaptureDests;
using korvo::viewer::CVidBltDib;

constexpr int kWidth = 720, kHeight = 480, kFormat = 32;
constexpr size_t kWarmUpFrames = 200;  // the board and the caches settle
constexpr size_t kTimedFrames = 5000;

// Times the view's destination callback for each frame of the main destination, standing
// in front of it as the library's callback.
class TimedCallback {
public:
    explicit TimedCallback(CCaptureDests &dests) : dests_(dests) { micros_.resize(kWarmUpFrames + kTimedFrames); }

    static int32_t Call(void *context, const KvFrameInfo *info) {
        auto *self = static_cast<TimedCallback *>(context);
        const Clock::time_point start = Clock::now();
        const int32_t result = CCaptureDests::destinationCallback(&self->dests_, info);
        const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        const size_t frame = self->frames_.load(std::memory_order_relaxed);
        if (frame >= self->micros_.size()) return result;
        self->micros_[frame] = micros;
        const bool last = frame + 1 == self->micros_.size();
        if (frame == kWarmUpFrames) self->timedFrom_ = rusageMicros();
        if (last) self->timedUntil_ = rusageMicros();
        self->frames_.store(frame + 1, std::memory_order_release);  // publishes what is above
        if (last) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return result;
    }

    // Once all frames are in (frames() == the total), the timed ones' figures.
    size_t frames() const { return frames_.load(std::memory_order_acquire); }
    std::vector<double> timed() const { return {micros_.begin() + kWarmUpFrames, micros_.end()}; }
    double cpuMicros() const { return timedUntil_ - timedFrom_; }

    static double rusageMicros() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        auto micros = [](const timeval &t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
        return micros(usage.ru_utime) + micros(usage.ru_stime);
    }

private:
    CCaptureDests &dests_;
    std::vector<double> micros_;  // written on the callback thread only, read after the last
    std::atomic<size_t> frames_{0};
    double timedFrom_ = 0, timedUntil_ = 0;
};

class CountingTarget : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

double Percentile(std::vector<double> samples, double share) {
    std::sort(samples.begin(), samples.end());
    return samples[size_t(double(samples.size() - 1) * share)];
}

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    korvo::test::RunningEmulator emulator({"--boards", "alder:2", "--fps", "1000"});
    const KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    if (device == 0) {
        std::fprintf(stderr, "viewer_live_bench: no board\n");
        return 1;
    }
    CountingTarget target;
    target.resize(kWidth, kHeight);
    target.show();
    CVidBltDib display;
    display.setDrawingTarget(&target, nullptr, nullptr);
    int paintsBefore = 0, paintsAfter = 0;
    double cpuPerFrame = 0;
    std::vector<double> callback;
    uint64_t frames = 0, drops = 0;
    Clock::duration elapsed{};
    {
        CCaptureDests dests;
        TimedCallback timing(dests);
        const KvHandle source = kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0);
        if (dests.setup(kWidth, kHeight, kFormat) != 0 || source == 0 ||
            kvSetDestCallback(dests.mainDestination(), &TimedCallback::Call, &timing) != 0) {
            std::fprintf(stderr, "viewer_live_bench: the capture path could not be set up\n");
            return 1;
        }
        dests.setTarget(&display);
        const KvHandle connection = kvCreateSurfaceConnection(source, dests.mainDestination());
        const auto stats = [&] { return korvo::test::ReadStats(emulator, 0); };
        const std::map<std::string, uint64_t> before = stats();
        paintsBefore = target.paints;
        const Clock::time_point start = Clock::now();
        kvCapture(device, 1);
        application.exec();
        kvCapture(device, 0);
        elapsed = Clock::now() - start;
        QCoreApplication::processEvents();
        paintsAfter = target.paints;
        const std::map<std::string, uint64_t> after = stats();
        frames = after.at("frames") - before.at("frames");
        drops = after.at("drops") - before.at("drops");
        kvDeleteSurfaceConnection(connection);
        if (timing.frames() != kWarmUpFrames + kTimedFrames) return 1;
        callback = timing.timed();
        cpuPerFrame = timing.cpuMicros() / double(kTimedFrames);
    }
    kvCloseDevice(device);
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::printf("frames %dx%dx4 asked at 1000/s: %llu sent in %.2f s (%.0f/s), %llu dropped by the board\n", kWidth,
                kHeight, static_cast<unsigned long long>(frames), seconds, double(frames) / seconds,
                static_cast<unsigned long long>(drops));
    std::printf("destination callback on the library's thread, %zu frames: median %.1f us, p99 %.1f us, max %.1f us\n",
                callback.size(), Percentile(callback, 0.5), Percentile(callback, 0.99), Percentile(callback, 1.0));
    std::printf("viewer process CPU per frame (all threads): %.1f us\n", cpuPerFrame);
    std::printf("paints of the target: %d for %zu frames\n", paintsAfter - paintsBefore, kWarmUpFrames + kTimedFrames);
    return 0;
}
