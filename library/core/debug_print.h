// Debug output: messages go to the platform's debug output only while switched on.
#pragma once

#include <string>

namespace korvo {

void SetDebugSwitch(void *enable);
bool DebugOutputEnabled();

// printf-style; nothing is formatted while debug output is off. Messages are cut to
// 255 characters.
void DebugPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace korvo
