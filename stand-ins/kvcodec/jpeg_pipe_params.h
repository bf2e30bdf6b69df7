/* The parameters of the JPEG encoder pipe that the codec plug-in libkvcodec.so makes for
 * KV_PIPE_JPEG: the payload that kvCreatePipeStage and kvSetPipeParams carry after the
 * block's 32-byte header. A shorter payload leaves the fields past its end at 0; bytes past
 * these 16 are not read. Valid C and C++. */
#ifndef KORVO_JPEG_PIPE_PARAMS_H
#define KORVO_JPEG_PIPE_PARAMS_H

#include <stdint.h>

typedef struct KvJpegPipeParams {
    uint32_t quality; /* 1 (smallest) to 100 (best); 0: 85 */
    uint32_t width;   /* pixels per line the board writes into the pipe, up to 8192; 0: 640 */
    uint32_t height;  /* lines, up to 8192; 0: 480 */
    /* How the board writes them: KV_FORMAT_RGB32 (0 means this one), KV_FORMAT_RGB24,
     * KV_FORMAT_RGB24_ALT, KV_FORMAT_MONO8, KV_FORMAT_UYVY or KV_FORMAT_YUY2 (an even width). */
    uint32_t format;
} KvJpegPipeParams;

#endif
