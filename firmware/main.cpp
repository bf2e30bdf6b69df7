// korvo-firmware-gen OUTPUT_DIR: writes the DSP program (dsp_program.out) and the FPGA and
// auxiliary images (fpga_<resource>.bin) that the library carries as resources.
#include "dsp_program.h"
#include "fpga_images.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool WriteFile(const std::filesystem::path &path, const std::vector<uint8_t> &bytes) {
    // Truncating, so a rerun replaces older output; checking the stream only after close also
    // catches a failed open or write.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (file) return true;
    std::fprintf(stderr, "korvo-firmware-gen: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvo-firmware-gen OUTPUT_DIR\n");
        return 2;
    }
    std::filesystem::path directory = argv[1];
    std::error_code error;
    // The error-code form does not throw; a directory that cannot be made shows up as a failed
    // write.
    std::filesystem::create_directories(directory, error);
    bool written = WriteFile(directory / "dsp_program.out", korvo::firmware::MakeDspProgram());
    // The write comes before the `&& written` test, so one failed file does not keep the remaining
    // images from being written.
    for (const korvo::firmware::FpgaImageSize &image : korvo::firmware::FpgaImageSizes())
        written = WriteFile(directory / ("fpga_" + std::to_string(image.resource) + ".bin"),
                            korvo::firmware::MakeFpgaImage(image)) &&
                  written;
    // 1 when any file failed; 2 above is for wrong usage.
    return written ? 0 : 1;
}
