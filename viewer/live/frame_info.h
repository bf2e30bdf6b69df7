// One recorded frame of the multi-buffer window: its size and depth, where its pixels lie in
// the recording buffer, the local time it arrived and the library's record of it.
//
// The record keeps its 96-byte layout on 32-bit builds. The pixel address is a pointer, so a
// 64-bit build aligns it at offset 16 and the record is 104 bytes there.
#pragma once

#include "live/local_time.h"

#include <korvo/korvo.h>

#include <cstddef>
#include <cstdint>

namespace korvo::viewer {

struct FRAMEINFO {
    int32_t width;   // pixels
    int32_t height;  // pixels
    int32_t bits;    // bits per pixel; the low 8 bits count
    const uint8_t *address;
    LocalTime arrival;
    KvFrameInfo record;
};
static_assert(offsetof(FRAMEINFO, address) == (sizeof(void *) == 8 ? 16 : 12), "FRAMEINFO layout");
static_assert(offsetof(FRAMEINFO, record) + sizeof(KvFrameInfo) == sizeof(FRAMEINFO), "FRAMEINFO layout");
static_assert(sizeof(FRAMEINFO) == (sizeof(void *) == 8 ? 104 : 96), "FRAMEINFO size");

}  // namespace korvo::viewer
