// Fuzzes the DSP program loader with arbitrary files: it either refuses one or writes images
// whose every byte can be read, and never reads past the file it was given (the sanitizers
// watch the file's own buffer, which the loader reads in place).
#include "driver/coff_loader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Where the sum of the written bytes goes, so that reading them is not optimised away.
volatile uint8_t writtenBytesSum;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    korvo::LoadCoffImage({data, size}, [](uint32_t, const void *bytes, uint32_t length) {
        if (length > 0 && !bytes) std::abort();
        // Touching every byte lets the address sanitizer check that the image is all there.
        uint8_t sum = 0;
        for (uint32_t i = 0; i < length; ++i) sum += static_cast<const uint8_t *>(bytes)[i];
        writtenBytesSum = sum;
        return korvo::S_OK;
    });
    return 0;
}
