// The trigger lines of an open board as users name them: a line by its number, checked
// against the lines the board has, and what each line can do by name.
#pragma once

#include <korvo/korvo.h>

#include <optional>
#include <string>

namespace kvcapture {

// The board's line count; nothing (and says so) when the board does not tell.
std::optional<int> TriggerLineCount(KvHandle device);

// The line `text` names, from 0 to count - 1; nothing (and says why) for anything else.
std::optional<int> ReadTriggerLine(const std::string &text, int count);

// "input,output,strobe" for the capability bits, in the order input, output, relay,
// strobe; "none" for none.
std::string CapabilityNames(uint32_t caps);

// The line `text` names when it is one whose edges reach the trigger callback; else the
// exit code (and says why): the board does not answer, or the request names no input.
int ReadInputLine(KvHandle device, const std::string &text, int &line);

}  // namespace kvcapture
