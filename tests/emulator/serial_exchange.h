// The board's serial port as a host program uses it through the DSP's commands: send a line
// to whatever sits behind the port, and collect its one-line reply.
#pragma once

#include "dsp_host.h"

#include <string>
#include <string_view>

namespace korvo::test {

// Sends `line` and a carriage return (all of it: the deadline is a generous one), then
// receives until a carriage return arrives or a few receives come back empty; answers what
// came, without the carriage return.
std::string SerialExchange(DspHost &host, std::string_view line);

}  // namespace korvo::test
