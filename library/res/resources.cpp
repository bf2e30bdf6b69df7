// The library's resources: the DSP program (102) and the FPGA and auxiliary images (103-114),
// taken into the library as the build generated them.
#include "platform/resources.h"

#include <korvo_wire/firmware.h>

#include <cstdint>

// Each image lies in read-only data between two labels local to this unit; the build names
// the directory the images were generated in, and rebuilds this unit when they change.
#define KORVO_RESOURCE(id, file)                                                                                       \
    asm(".pushsection .rodata.korvo_resources,\"a\"\n"                                                                 \
        ".balign 16\n"                                                                                                 \
        "korvo_resource_" #id                                                                                          \
        ":\n"                                                                                                          \
        ".incbin \"" KORVO_FIRMWARE_DIR "/" file                                                                       \
        "\"\n"                                                                                                         \
        "korvo_resource_" #id                                                                                          \
        "_end:\n"                                                                                                      \
        ".popsection\n");                                                                                              \
    extern "C" __attribute__((visibility("hidden"))) const uint8_t korvo_resource_##id[], korvo_resource_##id##_end[]; \
    static const korvo::platform::ResourceRegistration registration##id {                                              \
        id, { korvo_resource_##id, korvo_resource_##id##_end }                                                         \
    }

// Listed by number, which the labels need: the numbers the resources are known by elsewhere.
static_assert(korvo::wire::kDspProgramResource == 102);
static_assert(korvo::wire::kFirstFpgaResource == 103 && korvo::wire::kLastFpgaResource == 114);

KORVO_RESOURCE(102, "dsp_program.out");
KORVO_RESOURCE(103, "fpga_103.bin");
KORVO_RESOURCE(104, "fpga_104.bin");
KORVO_RESOURCE(105, "fpga_105.bin");
KORVO_RESOURCE(106, "fpga_106.bin");
KORVO_RESOURCE(107, "fpga_107.bin");
KORVO_RESOURCE(108, "fpga_108.bin");
KORVO_RESOURCE(109, "fpga_109.bin");
KORVO_RESOURCE(110, "fpga_110.bin");
KORVO_RESOURCE(111, "fpga_111.bin");
KORVO_RESOURCE(112, "fpga_112.bin");
KORVO_RESOURCE(113, "fpga_113.bin");
KORVO_RESOURCE(114, "fpga_114.bin");
