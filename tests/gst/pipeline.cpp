/*
 * Wraps one pipeline, parsed from a gst-launch description, that the object owns from construction
 * to destruction. Construction initialises GStreamer and throws if parsing reports an error. The
 * methods find elements by name, start playback, read the running time, pull appsink samples and
 * pop bus messages, each with a time limit, so a hang becomes a failed check.
 */
#include "pipeline.h"

#include "korvo_base/sanitizer_hand_over.h"

#include <stdexcept>

namespace korvo::test {

Pipeline::Pipeline(const std::string &description) {
    gst_init(nullptr, nullptr);
    GError *error = nullptr;
    // gst_parse_launch can return a pipeline together with an error, and any error here is fatal.
    // The partial pipeline is released before the throw, because a destructor never runs for a
    // constructor that throws.
    pipeline_ = gst_parse_launch(description.c_str(), &error);
    if (error) {
        std::string text = error->message;
        g_error_free(error);
        if (pipeline_) gst_object_unref(pipeline_);
        throw std::runtime_error("cannot make the pipeline '" + description + "': " + text);
    }
}

Pipeline::~Pipeline() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
}

GstElement *Pipeline::Element(const char *name) const {
    GstElement *element = gst_bin_get_by_name(GST_BIN(pipeline_), name);
    // The pointer returned is borrowed: the reference from gst_bin_get_by_name is dropped at once,
    // and the pipeline's own reference keeps the element alive.
    if (element) gst_object_unref(element);  // the pipeline holds it while this lives
    return element;
}

GstStateChangeReturn Pipeline::Play() { return gst_element_set_state(pipeline_, GST_STATE_PLAYING); }

GstClockTime Pipeline::RunningTime() const {
    GstClock *clock = gst_element_get_clock(pipeline_);
    // A pipeline that has no clock yet (before it plays) has no running time.
    if (!clock) return GST_CLOCK_TIME_NONE;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    return now - gst_element_get_base_time(pipeline_);
}

GstSample *Pipeline::Pull() {
    // The appsink must be named "sink" in the description. After 10 s the sample is null, the same
    // as at the end of the stream.
    GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(Element("sink")), 10 * GST_SECOND);
    // The element stamped the buffer on its streaming thread; the appsink's queue between the
    // two is locked where the thread sanitizer cannot see.
    if (sample != nullptr) korvo::base::AcquireAfterHandOver(gst_sample_get_buffer(sample));
    return sample;
}

GstMessage *Pipeline::WaitFor(GstMessageType types, int seconds) {
    GstBus *bus = gst_element_get_bus(pipeline_);
    // seconds is converted to nanoseconds; 0 pops only a message already waiting.
    GstMessage *message = gst_bus_timed_pop_filtered(bus, GstClockTime(seconds) * GST_SECOND, types);
    gst_object_unref(bus);
    return message;
}

std::string ErrorText(GstMessage *message) {
    if (!message || GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return "";
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    std::string text = error->message;
    if (debug) text += std::string(" (") + debug + ")";
    g_error_free(error);
    g_free(debug);
    return text;
}

}  // namespace korvo::test
