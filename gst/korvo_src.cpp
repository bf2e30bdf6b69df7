// What korvosrc does: its properties, caps from the destination formats and the source
// configuration, the board opened at start and closed at stop, a ring of destinations per
// negotiated caps, and create, which hands out the board's frames as they come.
#include "korvo_src.h"

#include "destination_buffer.h"
#include "destination_formats.h"
#include "destination_ring.h"
#include "frame_times.h"
#include "korvo_base/sanitizer_hand_over.h"
#include "opened_board.h"
#include "platform/mutex.h"

#include <gst/video/video.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace korvo::gst {

constexpr guint kMinBuffers = 2, kMaxBuffers = 16, kDefaultBuffers = 4;

struct SourceState {
    platform::Mutex lock;
    BoardRequest request GUARDED_BY(lock) = {"alder", 0, "", "", ""};
    guint buffers GUARDED_BY(lock) = kDefaultBuffers;
    bool deviceMemory GUARDED_BY(lock) = false;
    // From start to stop. Taken by the streaming thread (caps, create), start and stop, and
    // by unlock from the application's thread, so under the lock.
    std::shared_ptr<OpenedBoard> board GUARDED_BY(lock);
    std::shared_ptr<DestinationRing> ring GUARDED_BY(lock);
    // The streaming thread's own.
    FrameTimes times;
    guint64 framesPushed = 0;
    guint32 dropsSeen = 0;
    // Read by the property and the latency query from any thread.
    std::atomic<guint64> drops{0};
    std::atomic<GstClockTime> frameDuration{GST_CLOCK_TIME_NONE};  // of the negotiated rate
};

}  // namespace korvo::gst

GST_DEBUG_CATEGORY_STATIC(korvo_src_debug);
#define GST_CAT_DEFAULT korvo_src_debug

G_DEFINE_TYPE(KorvoSrc, korvo_src, GST_TYPE_PUSH_SRC)

namespace {

using korvo::gst::SourceState;
using korvo::platform::MutexLock;

enum Property {
    kPropertyModel = 1,
    kPropertyIndex,
    kPropertyInput,
    kPropertyConfig,
    kPropertyCamera,
    kPropertyBuffers,
    kPropertyDeviceMemory,
    kPropertyDrops,
};

using korvo::gst::kDefaultBuffers;
using korvo::gst::kMaxBuffers;
using korvo::gst::kMinBuffers;

// How long create waits for a frame before it asks whether the board still answers and has
// a signal: long beside any frame period the inputs have, short for a user who waits.
constexpr std::chrono::milliseconds kFrameWait(1000);
// A source whose configuration leaves the size to the signal offers this one first.
constexpr int kFallbackWidth = 640, kFallbackHeight = 480;

SourceState &State(gpointer object) { return *KORVO_SRC(object)->state; }

std::shared_ptr<korvo::gst::OpenedBoard> CurrentBoard(SourceState &state) {
    MutexLock lock(state.lock);
    return state.board;
}

std::shared_ptr<korvo::gst::DestinationRing> CurrentRing(SourceState &state) {
    MutexLock lock(state.lock);
    return state.ring;
}

void SetString(std::string &field, const GValue *value) {
    const char *text = g_value_get_string(value);
    field = text ? text : "";
}

void korvo_src_set_property(GObject *object, guint id, const GValue *value, GParamSpec *spec) {
    SourceState &state = State(object);
    MutexLock lock(state.lock);
    switch (id) {
    case kPropertyModel: SetString(state.request.model, value); break;
    case kPropertyIndex: state.request.index = g_value_get_int(value); break;
    case kPropertyInput: SetString(state.request.input, value); break;
    case kPropertyConfig: SetString(state.request.config, value); break;
    case kPropertyCamera: SetString(state.request.camera, value); break;
    case kPropertyBuffers: state.buffers = g_value_get_uint(value); break;
    case kPropertyDeviceMemory: state.deviceMemory = g_value_get_boolean(value); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec); break;
    }
}

const char *TextOrNull(const std::string &text) { return text.empty() ? nullptr : text.c_str(); }

void korvo_src_get_property(GObject *object, guint id, GValue *value, GParamSpec *spec) {
    SourceState &state = State(object);
    MutexLock lock(state.lock);
    switch (id) {
    case kPropertyModel: g_value_set_string(value, state.request.model.c_str()); break;
    case kPropertyIndex: g_value_set_int(value, state.request.index); break;
    case kPropertyInput: g_value_set_string(value, TextOrNull(state.request.input)); break;
    case kPropertyConfig: g_value_set_string(value, TextOrNull(state.request.config)); break;
    case kPropertyCamera: g_value_set_string(value, TextOrNull(state.request.camera)); break;
    case kPropertyBuffers: g_value_set_uint(value, state.buffers); break;
    case kPropertyDeviceMemory: g_value_set_boolean(value, state.deviceMemory); break;
    case kPropertyDrops: g_value_set_uint64(value, state.drops.load()); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec); break;
    }
}

gboolean korvo_src_start(GstBaseSrc *base) {
    SourceState &state = State(base);
    korvo::gst::BoardRequest request;
    {
        MutexLock lock(state.lock);
        request = state.request;
    }
    korvo::gst::OpenFailure failure{};
    auto board = korvo::gst::OpenedBoard::Open(request, failure);
    if (!board) {
        if (failure.problem == korvo::gst::OpenProblem::kBadSetting)
            GST_ELEMENT_ERROR(base, RESOURCE, SETTINGS, ("%s", failure.text.c_str()), (nullptr));
        else
            GST_ELEMENT_ERROR(base, RESOURCE, OPEN_READ, ("%s", failure.text.c_str()), (nullptr));
        return FALSE;
    }
    MutexLock lock(state.lock);
    state.board = std::move(board);
    state.times.Reset();
    state.framesPushed = 0;
    state.dropsSeen = 0;
    state.drops = 0;
    state.frameDuration = GST_CLOCK_TIME_NONE;
    return TRUE;
}

gboolean korvo_src_stop(GstBaseSrc *base) {
    SourceState &state = State(base);
    std::shared_ptr<korvo::gst::DestinationRing> ring;
    {
        MutexLock lock(state.lock);
        ring = std::move(state.ring);
        state.board.reset();
    }
    // Buffers downstream still holds keep the ring, and with it the board, until released.
    if (ring) ring->Disconnect();
    return TRUE;
}

// The rate the source configuration gives, the sizes the board takes, every format.
GstCaps *korvo_src_get_caps(GstBaseSrc *base, GstCaps *filter) {
    GstCaps *caps = korvo::gst::AllDestinationCaps();
    if (auto board = CurrentBoard(State(base))) {
        const korvo::gst::SourcePicture &picture = board->Picture();
        gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, picture.rateNumerator, picture.rateDenominator,
                            nullptr);
    }
    if (!filter) return caps;
    GstCaps *narrowed = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(caps);
    return narrowed;
}

// The source configuration's own size when downstream leaves it open.
GstCaps *korvo_src_fixate(GstBaseSrc *base, GstCaps *caps) {
    caps = gst_caps_truncate(gst_caps_make_writable(caps));
    int width = kFallbackWidth, height = kFallbackHeight;
    if (auto board = CurrentBoard(State(base)); board && board->Picture().width > 0 && board->Picture().height > 0)
        width = board->Picture().width, height = board->Picture().height;
    GstStructure *structure = gst_caps_get_structure(caps, 0);
    gst_structure_fixate_field_nearest_int(structure, "width", width);
    gst_structure_fixate_field_nearest_int(structure, "height", height);
    gst_structure_fixate_field_nearest_fraction(structure, "framerate", 30, 1);
    return GST_BASE_SRC_CLASS(korvo_src_parent_class)->fixate(base, caps);
}

GstClockTime FrameDuration(int rateNumerator, int rateDenominator) {
    return rateNumerator > 0 ? gst_util_uint64_scale_int(GST_SECOND, rateDenominator, rateNumerator)
                             : GST_CLOCK_TIME_NONE;
}

// A ring of destinations in the negotiated format and size; the one before goes (its
// frames stay valid while downstream holds them).
gboolean korvo_src_set_caps(GstBaseSrc *base, GstCaps *caps) {
    SourceState &state = State(base);
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, caps)) return FALSE;
    const korvo::gst::DestinationFormat *format = korvo::gst::FindDestinationFormat(GST_VIDEO_INFO_FORMAT(&info));
    if (!format) return FALSE;
    std::shared_ptr<korvo::gst::OpenedBoard> board;
    std::shared_ptr<korvo::gst::DestinationRing> previous;
    korvo::gst::RingShape shape{format, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), 0, false};
    {
        MutexLock lock(state.lock);
        board = state.board;
        previous = std::move(state.ring);
        shape.count = int(state.buffers);
        shape.deviceMemory = state.deviceMemory;
    }
    if (!board) return FALSE;
    // The board's surfaces are few: the ring before gives its own up first.
    if (previous) previous->Disconnect();
    std::string failure;
    auto ring = korvo::gst::DestinationRing::Start(board, shape, failure);
    if (!ring) {
        GST_ELEMENT_ERROR(base, RESOURCE, SETTINGS, ("%s", failure.c_str()), (nullptr));
        return FALSE;
    }
    GST_INFO_OBJECT(base, "capturing %dx%d %s into %d destinations", shape.width, shape.height,
                    gst_video_format_to_string(format->video), shape.count);
    state.frameDuration = FrameDuration(GST_VIDEO_INFO_FPS_N(&info), GST_VIDEO_INFO_FPS_D(&info));
    MutexLock lock(state.lock);
    state.ring = std::move(ring);
    return TRUE;
}

gboolean korvo_src_unlock(GstBaseSrc *base) {
    if (auto ring = CurrentRing(State(base))) ring->Frames().SetFlushing(true);
    return TRUE;
}

gboolean korvo_src_unlock_stop(GstBaseSrc *base) {
    if (auto ring = CurrentRing(State(base))) ring->Frames().SetFlushing(false);
    return TRUE;
}

// A frame is late by one frame period at least (the board writes it whole before it tells);
// downstream may hold as many as there are destinations before the board drops.
gboolean korvo_src_query(GstBaseSrc *base, GstQuery *query) {
    if (GST_QUERY_TYPE(query) != GST_QUERY_LATENCY)
        return GST_BASE_SRC_CLASS(korvo_src_parent_class)->query(base, query);
    SourceState &state = State(base);
    GstClockTime duration = state.frameDuration;
    guint buffers = 0;
    {
        MutexLock lock(state.lock);
        if (!state.board) return FALSE;
        buffers = state.buffers;
        // Before the caps are set: the source's own rate.
        if (!GST_CLOCK_TIME_IS_VALID(duration))
            duration = FrameDuration(state.board->Picture().rateNumerator, state.board->Picture().rateDenominator);
    }
    gst_query_set_latency(query, TRUE, duration, duration * buffers);
    return TRUE;
}

// The running time now, or none before the pipeline runs on a clock.
GstClockTime RunningTimeNow(GstElement *element) {
    GstClock *clock = gst_element_get_clock(element);
    if (!clock) return GST_CLOCK_TIME_NONE;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(element);
    return now > base ? now - base : 0;
}

// The board dropped frames since the last one: all destinations were held downstream. Told
// as a QoS message, as sinks tell of the buffers they drop.
void ReportDrops(GstBaseSrc *base, SourceState &state, const korvo::gst::ReadyFrame &frame, GstClockTime timestamp,
                 GstClockTime duration) {
    if (frame.drops <= state.dropsSeen) return;
    GST_DEBUG_OBJECT(base, "the board dropped %u frames", frame.drops - state.dropsSeen);
    state.dropsSeen = frame.drops;
    state.drops = frame.drops;
    GstMessage *message =
        gst_message_new_qos(GST_OBJECT(base), TRUE, timestamp, GST_CLOCK_TIME_NONE, timestamp, duration);
    gst_message_set_qos_stats(message, GST_FORMAT_BUFFERS, state.framesPushed, frame.drops);
    gst_element_post_message(GST_ELEMENT(base), message);
}

// No frame for a while: the stream ends with an error when the board has gone or its input
// has no signal; otherwise the source is only slow and create waits on.
bool BoardFailed(GstBaseSrc *base, const korvo::gst::DestinationRing &ring) {
    uint32_t status = 0;
    if (kvGetVideoStatus(ring.Board().Device(), &status) != 0) {
        GST_ELEMENT_ERROR(base, RESOURCE, READ, ("the board does not answer any more"),
                          ("kvGetVideoStatus failed: the board's driver or emulator has gone"));
        return true;
    }
    if (!(status & 1)) {
        GST_ELEMENT_ERROR(base, RESOURCE, READ, ("the board's input has no signal"), ("video status 0x%08x", status));
        return true;
    }
    return false;
}

GstFlowReturn korvo_src_create(GstPushSrc *push, GstBuffer **out) {
    GstBaseSrc *base = GST_BASE_SRC(push);
    SourceState &state = State(push);
    auto ring = CurrentRing(state);
    if (!ring) return GST_FLOW_NOT_NEGOTIATED;
    korvo::gst::ReadyFrame frame;
    while (true) {
        switch (ring->Frames().Take(frame, kFrameWait)) {
        case korvo::gst::Taken::kFrame: break;
        case korvo::gst::Taken::kFlushing:
        case korvo::gst::Taken::kClosed: return GST_FLOW_FLUSHING;
        case korvo::gst::Taken::kTimedOut:
            if (BoardFailed(base, *ring)) return GST_FLOW_ERROR;
            continue;
        }
        break;
    }
    GstBuffer *buffer = korvo::gst::WrapDestination(ring, frame.destination);
    if (!buffer) {
        ring->GiveBack(frame.destination);
        GST_ELEMENT_ERROR(base, CORE, FAILED, ("a frame came in a destination the element did not make"), (nullptr));
        return GST_FLOW_ERROR;
    }
    // With do-timestamp the buffer goes unstamped, and GStreamer stamps it with the running
    // time at which it leaves create.
    const GstClockTime arrival =
        gst_base_src_get_do_timestamp(base) ? GST_CLOCK_TIME_NONE : RunningTimeNow(GST_ELEMENT(push));
    const GstClockTime timestamp =
        GST_CLOCK_TIME_IS_VALID(arrival) ? state.times.RunningTime(frame.boardTime, arrival) : GST_CLOCK_TIME_NONE;
    const GstClockTime duration = state.frameDuration;
    GST_BUFFER_PTS(buffer) = timestamp;
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(buffer) = duration;
    GST_BUFFER_OFFSET(buffer) = frame.frameNumber;
    GST_BUFFER_OFFSET_END(buffer) = frame.frameNumber + 1;
    ReportDrops(base, state, frame, timestamp, duration);
    ++state.framesPushed;
    // Downstream threads read the stamps after GStreamer's queues, whose locks the thread
    // sanitizer cannot see.
    korvo::base::ReleaseForHandOver(buffer);
    *out = buffer;
    return GST_FLOW_OK;
}

void korvo_src_finalize(GObject *object) {
    delete KORVO_SRC(object)->state;
    G_OBJECT_CLASS(korvo_src_parent_class)->finalize(object);
}

GParamSpec *StringProperty(const char *name, const char *nick, const char *blurb, const char *fallback) {
    return g_param_spec_string(name, nick, blurb, fallback,
                               GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY));
}

}  // namespace

static void korvo_src_class_init(KorvoSrcClass *klass) {
    GST_DEBUG_CATEGORY_INIT(korvo_src_debug, "korvosrc", 0, "Korvo capture board source");
    GObjectClass *object = G_OBJECT_CLASS(klass);
    object->set_property = korvo_src_set_property;
    object->get_property = korvo_src_get_property;
    object->finalize = korvo_src_finalize;

    const auto readWrite = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY);
    g_object_class_install_property(
        object, kPropertyModel,
        StringProperty("model", "Model", "Board model: alder, birch, cedar or birchhd", "alder"));
    g_object_class_install_property(
        object, kPropertyIndex,
        g_param_spec_int("index", "Index", "Which board of the model, from 0", 0, 127, 0, readWrite));
    g_object_class_install_property(
        object, kPropertyInput,
        StringProperty("input", "Input",
                       "Input by name: composite, svideo, rgb, ypbpr, rs170, rgb+s, ypbpr+s (NTSC), or current "
                       "(the board's own); unset: composite on analog boards, current on digital ones",
                       nullptr));
    g_object_class_install_property(
        object, kPropertyConfig,
        StringProperty("config", "Source configuration",
                       "A source configuration by identifier, {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx} (kvcapture "
                       "configs lists them); instead of input",
                       nullptr));
    g_object_class_install_property(
        object, kPropertyCamera,
        StringProperty("camera", "Camera configuration",
                       "A camera configuration stored in kvconfig.kvx, by name; instead of input", nullptr));
    g_object_class_install_property(
        object, kPropertyBuffers,
        g_param_spec_uint("buffers", "Buffers",
                          "How many destinations the board captures into in turn: the frames downstream may hold "
                          "before the board drops",
                          kMinBuffers, kMaxBuffers, kDefaultBuffers, readWrite));
    g_object_class_install_property(
        object, kPropertyDeviceMemory,
        g_param_spec_boolean("device-memory", "Device memory",
                             "Capture into device memory the library hands out instead of this process's memory", FALSE,
                             readWrite));
    g_object_class_install_property(
        object, kPropertyDrops,
        g_param_spec_uint64("drops", "Drops",
                            "Frames the board dropped because every destination was still held downstream", 0,
                            G_MAXUINT64, 0, GParamFlags(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));

    GstElementClass *element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(
        element, "Korvo capture board source", "Source/Video",
        "Frames of a Korvo video capture board's input, each in a destination the board wrote, without a copy",
        "Korvo developers");
    GstCaps *caps = korvo::gst::AllDestinationCaps();
    gst_element_class_add_pad_template(element, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);

    GstBaseSrcClass *base = GST_BASE_SRC_CLASS(klass);
    base->start = korvo_src_start;
    base->stop = korvo_src_stop;
    base->get_caps = korvo_src_get_caps;
    base->fixate = korvo_src_fixate;
    base->set_caps = korvo_src_set_caps;
    base->unlock = korvo_src_unlock;
    base->unlock_stop = korvo_src_unlock_stop;
    base->query = korvo_src_query;
    GST_PUSH_SRC_CLASS(klass)->create = korvo_src_create;
}

static void korvo_src_init(KorvoSrc *self) {
    self->state = new SourceState;
    gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
}
