#include "video/video.h"

#include "base/thread_name.h"
#include "devices/camera_link/link_picture.h"
#include "video/demosaic.h"
#include "video/region_picture.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>

namespace korvo::emulator {

using namespace wire;

namespace {

constexpr uint32_t kMostMembers = 256;
constexpr size_t kCachedPictures = 8;
constexpr int64_t kNanoseconds = 1'000'000'000;
// The clock sleeps no longer than this at a time, so that it stops promptly.
constexpr int64_t kLongestSleep = 50'000'000;
// How long, in percent of a frame, a frame waits for its buffer before it is dropped.
constexpr int64_t kGracePercent = 50;

// The DSP's adjustment numbers of the four basic adjustments.
constexpr uint32_t kHue = 1, kSaturation = 2, kContrast = 3, kBrightness = 4;
constexpr int32_t kNeutral = 128;
constexpr int32_t kNeutralHue = 0;

// The Alder's decoder input codes by connector, to tell which connector is selected.
constexpr uint32_t kComposite[] = {0x00, 0x01, 0x02, 0x04, 0x05, 0x06, 0x08, 0x09, 0x0A};
constexpr uint32_t kSVideo[] = {0x44, 0x45, 0x46, 0x54, 0x55, 0x56};
constexpr uint32_t kRgb[] = {0x84, 0x85, 0x86};
constexpr uint32_t kComponent[] = {0x94, 0x95, 0x96};
constexpr uint32_t kSeparateSync = 0x48;
constexpr uint32_t kVariant3Composite[] = {0x00, 0x04, 0x08};
constexpr uint32_t kVariant3SVideo = 0x54;

uint32_t AlderConnector(uint32_t code, uint32_t variant) {
    auto indexIn = [](std::span<const uint32_t> codes, uint32_t value) -> std::optional<uint32_t> {
        auto found = std::ranges::find(codes, value);
        if (found == codes.end()) return std::nullopt;
        return static_cast<uint32_t>(found - codes.begin());
    };
    if (variant == 3) {
        if (code == kVariant3SVideo) return 0;
        return indexIn(kVariant3Composite, code).value_or(0);
    }
    for (std::span<const uint32_t> table : {std::span<const uint32_t>(kComposite), std::span<const uint32_t>(kSVideo)})
        if (auto index = indexIn(table, code)) return *index;
    for (std::span<const uint32_t> table : {std::span<const uint32_t>(kRgb), std::span<const uint32_t>(kComponent)}) {
        if (auto index = indexIn(table, code)) return *index;
        if (auto index = indexIn(table, code - kSeparateSync)) return *index;
    }
    return 0;
}

bool SameLayout(const pattern::Layout &a, const pattern::Layout &b) {
    if (a.format != b.format || a.width != b.width || a.height != b.height || a.planeCount != b.planeCount)
        return false;
    for (uint32_t i = 0; i < a.planeCount; ++i)
        if (a.planes[i].offset != b.planes[i].offset || a.planes[i].pitch != b.planes[i].pitch ||
            a.planes[i].width != b.planes[i].width || a.planes[i].height != b.planes[i].height)
            return false;
    return true;
}

// The picture's layout in the buffer the descriptor names. A width or height of -1 (or 0) is
// the source's; a pitch wider than a line is kept (a display surface's lines are often longer);
// the second and third planes lie where the host says, relative to the first.
pattern::Layout LayoutOf(const DestDescriptor &descriptor, uint32_t sourceWidth, uint32_t sourceHeight,
                         size_t capacity) {
    const BufferRecord &image = descriptor.buffers[0];
    auto side = [](int32_t own, uint32_t source) {
        return own > 0 ? static_cast<uint32_t>(std::min(own, Video::kMostSide)) : source;
    };
    uint32_t width = side(image.width, sourceWidth), height = side(image.height, sourceHeight);
    pattern::Layout layout = pattern::StandardLayout(descriptor.formatCode, width, height);
    if (layout.planeCount == 1 && layout.format != kFormatByteStream && image.pitch >= layout.planes[0].pitch &&
        image.pitch <= 16 * layout.planes[0].pitch)
        layout.planes[0].pitch = image.pitch;
    if (layout.planeCount == 3 && image.hostAddress != 0) {
        for (uint32_t i = 1; i < 3; ++i) {
            uint64_t address = descriptor.buffers[i].hostAddress;
            if (address > image.hostAddress && address - image.hostAddress < capacity)
                layout.planes[i].offset = static_cast<size_t>(address - image.hostAddress);
        }
    }
    if (layout.format == kFormatByteStream && layout.Size() > capacity) {
        size_t room = capacity > kByteStreamDataOffset ? capacity - kByteStreamDataOffset : 0;
        layout.planes[0].height = width ? static_cast<uint32_t>(std::min<size_t>(height, room / width)) : 0;
    }
    return layout;
}

timespec Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

int64_t Nanoseconds(const timespec &time) { return time.tv_sec * kNanoseconds + time.tv_nsec; }

timespec FromNanoseconds(int64_t nanoseconds) {
    return {static_cast<time_t>(nanoseconds / kNanoseconds), static_cast<long>(nanoseconds % kNanoseconds)};
}

}  // namespace

bool IsEmpty(const DestDescriptor &descriptor) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(&descriptor);
    return std::all_of(bytes, bytes + sizeof descriptor, [](uint8_t byte) { return byte == 0; });
}

Video::Video(const VideoBoard &board, Poster post, std::function<uint32_t()> milliseconds)
    : board_(board), post_(std::move(post)), milliseconds_(std::move(milliseconds)), thread_([this] { Run(); }) {
    NameThread(thread_, "video " + std::to_string(board.number));
}

Video::~Video() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Video::Start() {
    {
        std::lock_guard lock(mutex_);
        running_ = true;
        capturing_ = false;
        channels_ = {};
        currentChannel_ = 0;
        adjustments_.clear();
        for (auto &surface : surfaces_) surface.reset();
        for (auto &pipe : pipes_) pipe.reset();
        for (auto &params : pipeParams_) params.reset();
        ++generation_;
    }
    changed_.notify_all();
}

void Video::Stop() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        ++generation_;
    }
    changed_.notify_all();
}

void Video::SetCapture(bool on) {
    {
        std::lock_guard lock(mutex_);
        if (capturing_ == on) return;
        capturing_ = on;
        ++generation_;
    }
    changed_.notify_all();
}

bool Video::Capturing() {
    std::lock_guard lock(mutex_);
    return capturing_;
}

int32_t Video::SetInput(uint32_t channel, uint32_t inputCode, const KvVideoConfig &config) {
    {
        std::lock_guard lock(mutex_);
        if (channel >= ChannelCount()) return kRefused;
        Channel &selected = channels_[channel];
        selected.configured = true;
        selected.config = config;
        selected.inputCode = inputCode;
        currentChannel_ = channel;
        ++generation_;  // the rate may change
    }
    changed_.notify_all();
    return 0;
}

void Video::SetAdjustment(uint32_t input, uint32_t code, uint32_t value) {
    std::lock_guard lock(mutex_);
    adjustments_[{input, code}] = static_cast<int32_t>(value & 0xFFu);
}

uint32_t Video::Status() {
    std::lock_guard lock(mutex_);
    return Signal(currentChannel_) ? kVideoSignalPresent : 0;
}

void Video::AttachCamera(CameraSource camera) {
    std::lock_guard lock(mutex_);
    camera_ = std::move(camera);
}

void Video::SetScaledSize(std::optional<FrameSize> size) {
    std::lock_guard lock(mutex_);
    scaled_ = size;
}

FrameSize Video::InputSize() const {
    std::lock_guard lock(mutex_);
    Size size = SizeOf(currentChannel_);
    return {size.width, size.height};
}

void Video::SetSignal(uint32_t input, bool present) {
    std::lock_guard lock(mutex_);
    if (present)
        noSignal_.erase(input);
    else
        noSignal_.insert(input);
}

int32_t Video::SetSurface(uint32_t slot, uint32_t source, const DestDescriptor &descriptor, HostTarget target) {
    if (slot >= kSurfaceSlots) return kRefused;
    if (IsEmpty(descriptor)) return Disconnect(slot);
    std::lock_guard lock(mutex_);
    Vacate(slot);
    Surface surface{source, {}};
    surface.members.emplace_back(Member{descriptor, std::move(target)});
    surfaces_[slot] = std::move(surface);
    return 0;
}

int32_t Video::Disconnect(uint32_t slot) {
    if (slot >= kSurfaceSlots) return kRefused;
    std::lock_guard lock(mutex_);
    Vacate(slot);
    return 0;
}

void Video::Vacate(uint32_t slot) {
    surfaces_[slot].reset();
    pipes_[slot].reset();
    PlaceOutput(slot);
}

void Video::PlaceOutput(uint32_t slot) {
    for (std::optional<Surface> &surface : surfaces_)
        if (surface && surface->outputOf == slot) surface.reset();
    if (!pipes_[slot]) return;
    if (const auto *output = std::get_if<VideoOutputWork>(&pipes_[slot]->work)) {
        Surface display{slot, {}};
        display.members.emplace_back(Member{output->descriptor, output->target});
        display.outputOf = slot;
        surfaces_[output->slot] = std::move(display);
    }
}

bool Video::OutputSlotFree(uint32_t slot, uint32_t pipeSlot) const {
    std::lock_guard lock(mutex_);
    if (slot >= kSurfaceSlots || slot == pipeSlot || pipes_[slot]) return false;
    return !surfaces_[slot] || surfaces_[slot]->outputOf == pipeSlot;
}

int32_t Video::SetContainer(uint32_t slot, uint32_t count, uint32_t source, uint32_t mode) {
    if (slot >= kSurfaceSlots || count == 0 || count > kMostMembers) return kRefused;
    std::lock_guard lock(mutex_);
    Vacate(slot);
    Surface surface{source, {}};
    surface.members.resize(count);
    surfaces_[slot] = std::move(surface);
    return 0;
}

int32_t Video::SetEntry(uint32_t slot, uint32_t member, const DestDescriptor &descriptor, HostTarget target) {
    std::lock_guard lock(mutex_);
    if (slot >= kSurfaceSlots || !surfaces_[slot] || member >= surfaces_[slot]->members.size()) return kRefused;
    surfaces_[slot]->members[member] = Member{descriptor, std::move(target)};
    return 0;
}

// New parameters for a connected destination; its buffer stays held if it was.
int32_t Video::SetSourceDest(uint32_t slot, const DestDescriptor &descriptor, std::optional<HostTarget> target) {
    std::lock_guard lock(mutex_);
    if (slot >= kSurfaceSlots || !surfaces_[slot]) return kRefused;
    for (std::optional<Member> &member : surfaces_[slot]->members) {
        if (!member || (surfaces_[slot]->members.size() > 1 && member->descriptor.memoryId != descriptor.memoryId))
            continue;
        member->descriptor = descriptor;
        if (target) member->target = std::move(*target);
        return 0;
    }
    return kRefused;
}

int32_t Video::Release(uint32_t surfaceId) {
    std::lock_guard lock(mutex_);
    uint32_t slot = SurfaceSlotOf(surfaceId), member = SurfaceMemberOf(surfaceId);
    if (slot >= kSurfaceSlots || !surfaces_[slot] || member >= surfaces_[slot]->members.size() ||
        !surfaces_[slot]->members[member])
        return kRefused;
    surfaces_[slot]->members[member]->held = false;
    changed_.notify_all();  // the clock may be waiting for this buffer
    return 0;
}

int32_t Video::UnlockDest(uint32_t slot) {
    std::lock_guard lock(mutex_);
    if (slot >= kSurfaceSlots || !surfaces_[slot]) return kRefused;
    for (std::optional<Member> &member : surfaces_[slot]->members)
        if (member) member->held = false;
    changed_.notify_all();
    return 0;
}

int32_t Video::SetPipe(uint32_t slot, uint32_t source, uint32_t code, PipeWork work) {
    if (slot >= kSurfaceSlots) return kRefused;
    std::lock_guard lock(mutex_);
    Vacate(slot);
    pipes_[slot] = Pipe{code, source, std::move(work)};
    PlaceOutput(slot);
    return 0;
}

std::optional<uint32_t> Video::PipeCodeAt(uint32_t slot) const {
    std::lock_guard lock(mutex_);
    if (slot >= kSurfaceSlots || !pipes_[slot]) return std::nullopt;
    return pipes_[slot]->code;
}

int32_t Video::SetPipeParams(uint32_t slot, const PipePayload &payload, std::optional<PipeWork> work) {
    if (slot >= kSurfaceSlots) return kRefused;
    std::lock_guard lock(mutex_);
    pipeParams_[slot] = payload;
    if (pipes_[slot] && work) {
        pipes_[slot]->work = std::move(*work);
        PlaceOutput(slot);
    }
    return 0;
}

std::optional<PipePayload> Video::PipeParamsAt(uint32_t slot) const {
    std::lock_guard lock(mutex_);
    if (slot >= kSurfaceSlots) return std::nullopt;
    return pipeParams_[slot];
}

std::vector<PipeView> Video::Pipes() const {
    std::lock_guard lock(mutex_);
    std::vector<PipeView> views;
    for (uint32_t slot = 0; slot < kSurfaceSlots; ++slot) {
        if (!pipes_[slot] && !pipeParams_[slot]) continue;
        PipeView view{slot, 0, 0, pipeParams_[slot].value_or(PipePayload{})};
        if (pipes_[slot]) {
            view.code = pipes_[slot]->code;
            view.source = pipes_[slot]->source;
        } else if (surfaces_[slot]) {
            view.code = kPlainDestinationPipeCode;
            view.source = surfaces_[slot]->source;
        }
        views.push_back(view);
    }
    return views;
}

// A chain is at most as long as there are slots; a longer one runs in a loop. The Bayer pipe
// nearest the destination decides the mosaic.
std::optional<Video::Feed> Video::FeedOf(uint32_t source) const {
    Feed feed;
    for (uint32_t step = 0; step <= kSurfaceSlots; ++step) {
        if (source >= kSurfaceSlots) {
            feed.channel = ChannelOf(source);
            return feed;
        }
        const std::optional<Pipe> &pipe = pipes_[source];
        if (!pipe) return std::nullopt;
        if (const auto *bayer = std::get_if<BayerWork>(&pipe->work); bayer && !feed.mosaic) feed.mosaic = bayer->mosaic;
        if (std::holds_alternative<RegionWork>(pipe->work)) {
            feed.region = source;
            return feed;
        }
        if (pipe->source == source) {  // a device source shows the current input
            feed.channel = currentChannel_;
            return feed;
        }
        source = pipe->source;
    }
    return std::nullopt;
}

uint32_t Video::ChannelCount() const {
    static_assert(
        std::ranges::all_of(
            kModels, [](const ModelFacts &facts) { return facts.channels <= std::tuple_size_v<decltype(channels_)>; }),
        "a channel state for every channel of every model");
    const ModelFacts *model = FindModel(board_.modelCode);
    return model ? model->channels : 1;
}

// A source value names a channel in its low bits (the Cedar's sources are 0x80000000 to
// 0x80000003); 0x80000000, the board's current input, is channel 0. One-channel boards
// show every source on their one channel.
uint32_t Video::ChannelOf(uint32_t source) const {
    uint32_t channel = source & ~kCurrentInput;
    return channel < ChannelCount() ? channel : 0;
}

uint32_t Video::InputOf(uint32_t channel) const {
    if (board_.modelCode == kModelCedar) return channel;
    if (board_.modelCode == kModelAlder && channels_[0].configured)
        return AlderConnector(channels_[0].inputCode, board_.variant);
    return 0;
}

Video::Size Video::SizeOf(uint32_t channel) const {
    const Channel &selected = channels_[channel];
    const ModelFacts *model = FindModel(board_.modelCode);
    bool analogBoard = model && model->analog;
    bool analog = selected.configured ? selected.config.configType == 1 : analogBoard;
    Size size = !analog                                                                ? Size{640, 480, 30.0}
                : selected.configured && selected.config.videoStandard == kStandard625 ? Size{720, 576, 25.0}
                                                                                       : Size{720, 480, 30000.0 / 1001};
    if (camera_) {  // a camera is all a board with one sees
        CameraSettings camera = camera_();
        size.width = camera.width;
        size.height = camera.height;
    }
    if (selected.configured && selected.config.width > 0)
        size.width = static_cast<uint32_t>(std::min(selected.config.width, kMostSide));
    if (selected.configured && selected.config.height > 0)
        size.height = static_cast<uint32_t>(std::min(selected.config.height, kMostSide));
    return size;
}

double Video::Rate() const { return board_.fps > 0 ? board_.fps : SizeOf(currentChannel_).fps; }

const pattern::Generator &Video::GeneratorFor(const pattern::Layout &layout, const pattern::Adjustments &adjustments,
                                              const pattern::Scene &scene, const pattern::Sensor &sensor) {
    auto found = std::ranges::find_if(generators_, [&](const std::unique_ptr<pattern::Generator> &generator) {
        return SameLayout(generator->Shape(), layout) && generator->Adjusted() == adjustments &&
               generator->Of() == scene && generator->Through() == sensor;
    });
    if (found != generators_.end()) return **found;
    if (generators_.size() >= kCachedPictures) generators_.erase(generators_.begin());
    generators_.push_back(std::make_unique<pattern::Generator>(layout, adjustments, scene, sensor));
    return *generators_.back();
}

void Video::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        changed_.wait(lock, [this] { return stopping_ || Active(); });
        uint64_t generation = generation_;
        int64_t next = Nanoseconds(Now());
        while (!stopping_ && generation == generation_) {
            auto period = static_cast<int64_t>(kNanoseconds / Rate());
            next += period;
            // Sleep to the tick on the monotonic clock, in short steps so that a change wakes us.
            for (int64_t now = Nanoseconds(Now()); now < next && !stopping_ && generation == generation_;
                 now = Nanoseconds(Now())) {
                lock.unlock();
                timespec until = FromNanoseconds(std::min(next, now + kLongestSleep));
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
                lock.lock();
            }
            if (stopping_ || generation != generation_) break;

            std::vector<FrameDoneEvent> done;
            std::vector<std::pair<uint32_t, uint32_t>> late;
            Tick(milliseconds_(), done, late);
            if (!late.empty()) {
                // A host that releases at once may still be on its way: give it part of a frame.
                auto grace = std::chrono::steady_clock::now() + std::chrono::nanoseconds(period * kGracePercent / 100);
                changed_.wait_until(lock, grace, [&] {
                    return stopping_ || generation != generation_ ||
                           std::ranges::all_of(late, [&](const auto &due) { return !Held(due); });
                });
                if (stopping_ || generation != generation_) break;
                Finish(milliseconds_(), done, late);
            }
            lock.unlock();
            std::vector<uint32_t> lost;
            for (const FrameDoneEvent &event : done) {
                const auto reported = std::chrono::steady_clock::now();
                if (post_(EVT_FRAME_DONE, {reinterpret_cast<const uint32_t *>(&event), sizeof event / 4}))
                    frameLog_.Add({event.surfaceId, event.frameNumber, reported});
                else
                    lost.push_back(event.surfaceId);
            }
            lock.lock();
            // A frame the host was never told of is not its to release.
            for (uint32_t surfaceId : lost) {
                std::optional<Surface> &surface = surfaces_[SurfaceSlotOf(surfaceId)];
                uint32_t member = SurfaceMemberOf(surfaceId);
                if (surface && member < surface->members.size() && surface->members[member])
                    surface->members[member]->held = false;
                ++drops_;
            }
            // Behind by more than a tick: go on from now rather than race to catch up.
            int64_t now = Nanoseconds(Now());
            if (now - next > period) next = now;
        }
    }
}

bool Video::Held(const std::pair<uint32_t, uint32_t> &due) const {
    const std::optional<Surface> &surface = surfaces_[due.first];
    return surface && due.second < surface->members.size() && surface->members[due.second] &&
           surface->members[due.second]->held;
}

void Video::Finish(uint32_t tick, std::vector<FrameDoneEvent> &done,
                   const std::vector<std::pair<uint32_t, uint32_t>> &late) {
    for (const auto &[slot, member] : late) {
        std::optional<Surface> &surface = surfaces_[slot];
        if (!surface || member >= surface->members.size() || !surface->members[member]) continue;  // gone meanwhile
        Member &target = *surface->members[member];
        std::optional<Feed> feed = FeedOf(surface->source);
        if (!feed) continue;  // its pipe went meanwhile
        if (target.held) {
            ++surface->drops;
            ++drops_;
        } else {
            Write(slot, member, *surface, target, *feed, tick, done);
        }
    }
}

void Video::Tick(uint32_t tick, std::vector<FrameDoneEvent> &done, std::vector<std::pair<uint32_t, uint32_t>> &late) {
    if (!Active()) return;
    for (uint32_t channel = 0; channel < ChannelCount(); ++channel)
        if (Signal(channel)) ++channels_[channel].frames;
    for (std::optional<Pipe> &pipe : pipes_)
        if (pipe && std::holds_alternative<RegionWork>(pipe->work)) ++pipe->frames;
    for (uint32_t slot = 0; slot < kSurfaceSlots; ++slot) {
        if (!surfaces_[slot]) continue;
        Surface &surface = *surfaces_[slot];
        std::optional<Feed> feed = FeedOf(surface.source);
        if (!feed || (!feed->region && !Signal(feed->channel))) continue;
        // The members take the frames in turn; one not yet described is passed over.
        auto count = static_cast<uint32_t>(surface.members.size());
        for (uint32_t step = 0; step < count; ++step) {
            uint32_t member = (surface.next + step) % count;
            if (!surface.members[member]) continue;
            surface.next = (member + 1) % count;
            Member &target = *surface.members[member];
            if (target.held) {
                late.emplace_back(slot, member);
            } else {
                Write(slot, member, surface, target, *feed, tick, done);
            }
            break;
        }
    }
}

void Video::Write(uint32_t slot, uint32_t member, Surface &surface, Member &target, const Feed &feed, uint32_t tick,
                  std::vector<FrameDoneEvent> &done) {
    FrameSize size = FrameSizeOf(feed);
    pattern::Layout layout = LayoutOf(target.descriptor, size.width, size.height, target.target.capacity);
    size_t length = std::min(layout.Size(), target.target.capacity);
    if (scratch_.size() < layout.Size()) scratch_.resize(layout.Size());
    uint64_t frame = Render(feed, layout, scratch_);
    // Past the pixels, a line of a longer pitch is not the picture's (a display surface's is the
    // screen's): the board leaves it alone.
    const pattern::Plane &image = layout.planes[0];
    size_t line = size_t{image.width} * ((pattern::BitsPerPixel(layout.format) + 7) / 8);
    bool padded = layout.planeCount == 1 && layout.format != kFormatByteStream && image.pitch > line;
    WriteHostLines(target.target.segments, std::span(scratch_).first(length), padded ? image.pitch : length,
                   padded ? line : length);
    target.held = true;
    ++frames_;
    done.push_back({SurfaceId(slot, member), tick, surface.source, layout.width, layout.height,
                    static_cast<uint32_t>(frame), surface.drops, kVideoSignalPresent});
}

FrameSize Video::FrameSizeOf(const Feed &feed) const {
    if (feed.region) {
        const RegionPlane &luma = std::get<RegionWork>(pipes_[*feed.region]->work).planes[0];
        return {luma.width, luma.height};
    }
    if (scaled_) return *scaled_;
    Size size = SizeOf(feed.channel);
    return {size.width, size.height};
}

uint64_t Video::Render(const Feed &feed, const pattern::Layout &layout, std::span<uint8_t> out) {
    if (feed.region) {
        const Pipe &region = *pipes_[*feed.region];
        RenderRegion(std::get<RegionWork>(region.work), layout, out, regionLine_);
        return region.frames;
    }
    const uint32_t channel = feed.channel;
    uint32_t input = InputOf(channel);
    auto adjustment = [&](uint32_t code, int32_t neutral) {
        auto found = adjustments_.find({input, code});
        return found == adjustments_.end() ? neutral : found->second;
    };
    // The pattern turns hue around 128; the decoder's signed angle is moved onto that scale.
    const auto hueAngle = static_cast<int8_t>(adjustment(kHue, kNeutralHue));
    pattern::Adjustments adjustments{adjustment(kBrightness, kNeutral), adjustment(kContrast, kNeutral),
                                     adjustment(kSaturation, kNeutral), kNeutral + hueAngle};
    pattern::Sensor sensor = camera_ ? LinkPicture(camera_(), channels_[channel].config) : pattern::Sensor{};
    const pattern::Scene scene{board_.number, input};
    const uint64_t frame = channels_[channel].frames;
    if (!feed.mosaic) {
        GeneratorFor(layout, adjustments, scene, sensor).Render(frame, out);
        return frame;
    }
    // The input's mosaic as 8-bit samples, demosaiced, then stored in the destination's format.
    pattern::Layout mosaic = pattern::StandardLayout(kFormatMono8, layout.width, layout.height);
    mosaic_.resize(mosaic.Size());
    GeneratorFor(mosaic, adjustments, scene, sensor).Render(frame, mosaic_);
    Demosaic(mosaic_, layout.width, layout.height, *feed.mosaic, demosaiced_);
    for (uint32_t y = 0; y < layout.height; ++y)
        for (uint32_t x = 0; x < layout.width; ++x) {
            pattern::Rgb colour = demosaiced_[size_t{y} * layout.width + x];
            pattern::PutPixel(layout, x, y, {colour, pattern::ToGrey(colour), 8}, out);
        }
    return frame;
}

}  // namespace korvo::emulator
