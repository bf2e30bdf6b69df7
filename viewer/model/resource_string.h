// A text the viewer shows, with the string-table id it is known by: the ids stay beside the
// texts so that pages and tests can name a text by its id.
#pragma once

namespace korvo::viewer {

struct ResourceString {
    int id;
    const char16_t *text;
};

}  // namespace korvo::viewer
