// A GStreamer pipeline from a gst-launch description, run in the test's process: its state
// changes, its appsink's samples and its bus's messages, with the limits a test waits for
// them (a hang fails the test rather than stopping the suite).
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <string>

namespace korvo::test {

class Pipeline {
public:
    // Names its appsink "sink" and its korvosrc "source" where the description does.
    explicit Pipeline(const std::string &description);
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;
    // Stopped (state NULL) and gone.
    ~Pipeline();

    GstElement *Element(const char *name) const;
    GstStateChangeReturn Play();
    // The pipeline clock's time now less the base time.
    GstClockTime RunningTime() const;
    // The next sample of the appsink, or null at the end of the stream or after 10 s.
    GstSample *Pull();
    // The next message of one of `types`, or null after `seconds`; the caller unrefs it.
    GstMessage *WaitFor(GstMessageType types, int seconds = 10);

private:
    GstElement *pipeline_ = nullptr;
};

// "" when the message is not an error; else its text and debug details.
std::string ErrorText(GstMessage *message);

}  // namespace korvo::test
