// Fuzzes the DSP program loader with arbitrary files: it either refuses one or writes images
// whose first and last bytes can be read (an image is up to 64 MiB: reading all of it at every
// run would leave little time for fuzzing), and never reads past the file it was given (the
// sanitizers watch the file's own buffer, which the loader reads in place).
#include "driver/coff_loader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Where the bytes read go, so that reading them is not optimised away.
volatile uint8_t writtenBytes;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    korvo::LoadCoffImage({data, size}, [](uint32_t, const void *bytes, uint32_t length) {
        if (length > 0 && !bytes) std::abort();
        // The address sanitizer checks that the image is there from end to end.
        if (length > 0)
            writtenBytes = static_cast<const uint8_t *>(bytes)[0] ^ static_cast<const uint8_t *>(bytes)[length - 1];
        return korvo::S_OK;
    });
    return 0;
}
