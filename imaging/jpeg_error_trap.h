// libjpeg's standard error manager ends the process on any error. This one records the
// message and jumps back to the `setjmp` of the function that drives libjpeg instead, so a
// failed compression is a result. Used by the JPEG file writer and the codec plug-in's
// encoder pipe.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace korvo::imaging {

struct JpegErrorTrap {
    jpeg_error_mgr manager;  // libjpeg hands back this address, so it comes first
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];

    // Sets up `err` of a compress or decompress object to come back here on an error.
    jpeg_error_mgr *Install() {
        jpeg_std_error(&manager);
        manager.error_exit = Escape;
        manager.output_message = Ignore;
        return &manager;
    }

private:
    [[noreturn]] static void Escape(j_common_ptr info) {
        auto *trap = reinterpret_cast<JpegErrorTrap *>(info->err);
        (*info->err->format_message)(info, trap->message);
        std::longjmp(trap->jump, 1);
    }
    // Warnings (corrupt-data notices) only matter to decoders; keep them off stderr.
    static void Ignore(j_common_ptr) {}
};

}  // namespace korvo::imaging
