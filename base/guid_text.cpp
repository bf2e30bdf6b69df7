/*
 * Prints the GUID's four fields as upper-case hex, with Data4's eight bytes split two and six.
 */
#include <korvo_base/guid_text.h>

#include <cstdio>

namespace korvo::base {

std::string GuidText(const GUID &id) {
    // 38 characters plus the terminator.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1, id.Data2, id.Data3,
                  id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                  id.Data4[7]);
    return text;
}

}  // namespace korvo::base
