// A process that meets the codec plug-in its library path gives it (the tests point
// LD_LIBRARY_PATH at a folder with a fake libkvcodec.so, or at none): it says whether the fake
// stayed loaded, then which pipe each request gets, one line each. A fake that makes pipes
// says what it is asked on the same output, in between.
//   pipe_plugin_client FAKE_FOLDER
#include "core/destination_interfaces.h"

#include <korvo/korvo.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr GUID kPluginPipe = {0x0C0DEC01, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr GUID kRefusedPipe = {0x0BADF00D, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

std::vector<uint32_t> Block(std::vector<uint32_t> payload) {
    payload.insert(payload.begin(), KV_PIPE_HEADER_SIZE / 4, 0);
    payload[0] = uint32_t(payload.size() * 4);
    return payload;
}

bool Mapped(const std::string &path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(path) != std::string::npos) return true;
    return false;
}

// What a handle from a create export names; the handle is deleted after it is said.
void Say(const char *request, KvHandle pipe) {
    const char *kind = "none";
    korvo::IPipe2 *object = nullptr;
    if (pipe && kvGetInterfaceFromHandle(pipe, &IID_IPipe2, reinterpret_cast<void **>(&object)) == KV_S_OK) {
        uint32_t slot = 0;
        kind = object->GetSlot(&slot) == KV_S_OK ? "board pipe" : "plug-in pipe";
        object->Release();
    }
    std::printf("%s: %s\n", request, kind);
    std::fflush(stdout);
    if (pipe) kvDeletePipeStage(pipe);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    std::printf("fake loaded: %s\n", Mapped(std::string(argv[1]) + "/libkvcodec.so") ? "yes" : "no");
    const KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    if (!device) return 1;
    Say("plug-in pipe", kvCreatePipeStage(device, &kPluginPipe, Block({0x04030201, 0x08070605}).data()));
    Say("refused pipe", kvCreatePipeStage(device, &kRefusedPipe, Block({1}).data()));
    Say("refused payload", kvCreatePipeStage(device, &kPluginPipe, Block({0xBAD0BAD0}).data()));
    Say("board pipe", kvCreatePipeStage(device, &KV_PIPE_CODE2, Block({2}).data()));

    // Every slot taken: the board refuses its own pipes.
    std::vector<std::vector<uint8_t>> buffers(16, std::vector<uint8_t>(256));
    std::vector<KvHandle> destinations, connections;
    for (auto &buffer : buffers) {
        destinations.push_back(kvCreateDestFromBuffer(buffer.data(), 16, 16, KV_FORMAT_MONO8));
        connections.push_back(kvCreateSurfaceConnection(device, destinations.back()));
    }
    Say("board pipe, no slot free", kvCreatePipeStage(device, &KV_PIPE_CODE2, Block({2}).data()));
    for (KvHandle connection : connections) kvDeleteSurfaceConnection(connection);
    for (KvHandle destination : destinations) kvDeleteDest(destination);
    kvCloseDevice(device);
    return 0;
}
