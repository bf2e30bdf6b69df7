// Runs a fuzz target over every file of the directories (or the files) given, once each, for
// builds without libFuzzer: the ordinary suite then feeds every reader its seed corpus. A seed
// that breaks a reader shows as a crash or a sanitizer report of this program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char **argv) {
    // In name order, so that a run is the same every time.
    std::set<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path given(argv[i]);
        if (!std::filesystem::is_directory(given)) {
            inputs.insert(given);
            continue;
        }
        for (const auto &entry : std::filesystem::directory_iterator(given))
            if (entry.is_regular_file()) inputs.insert(entry.path());
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 1;
    }
    for (const auto &path : inputs) {
        std::vector<uint8_t> bytes = ReadFile(path);
        std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
