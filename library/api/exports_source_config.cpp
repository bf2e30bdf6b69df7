// Exports over the source configuration store.
#include "core/export_guard.h"
#include "sources/source_config_store.h"

#include <cstring>

using namespace korvo;

namespace {

int Store(const KvVideoConfig &video, GUID *id) {
    auto created = SourceConfigs().Create(video);
    // When the store creates nothing, -1 is returned and *id is left untouched.
    if (!created) return -1;
    *id = *created;
    return 0;
}

}  // namespace

extern "C" {

KORVO_API int kvCreateSourceConfiguration(const KvSourceConfig *config, GUID *id) {
    return Guarded(-1, [&] {
        if (!config || !id) return -1;
        // The plain configuration is converted to the stored video form before it is stored.
        return Store(VideoConfigFrom(*config), id);
    });
}

KORVO_API int kvCreateSourceConfigurationEx(const KvSourceConfigEx *config, GUID *id) {
    return Guarded(-1, [&] {
        // The extended form is accepted only when its format field equals KVSOURCECONFIGEX_FORMAT.
        if (!config || !id || !(config->format == KVSOURCECONFIGEX_FORMAT)) return -1;
        return Store(VideoConfigFrom(*config), id);
    });
}

KORVO_API int kvGetSourceConfiguration(const GUID *id, KvSourceConfig *config) {
    return Guarded(-1, [&] {
        if (!config) return -1;
        // The output is zeroed before the id is checked, so a null or unknown id still leaves the
        // caller a zero-filled structure.
        std::memset(config, 0, sizeof *config);
        if (!id) return -1;
        auto video = SourceConfigs().Find(*id);
        if (!video) return -1;
        *config = SourceConfigFrom(*video);
        // Applications read the region of interest back as 0; the stored one still reaches the board.
        config->roiLeft = config->roiTop = config->roiRight = config->roiBottom = 0;
        return 0;
    });
}

KORVO_API int kvDeleteSourceConfiguration(const GUID *id) {
    // A null id, or an id the store does not hold, gives -1.
    return Guarded(-1, [&] { return id && SourceConfigs().Remove(*id) ? 0 : -1; });
}

KORVO_API int kvGetSourceConfigurationPipe(const GUID *id, unsigned slot, GUID *pipe, uint32_t *params) {
    return Guarded(-1, [&] {
        if (!id || !pipe || !params) return -1;
        auto stored = SourceConfigs().GetPipe(*id, slot);
        if (!stored) return -1;
        // Only the low 8 bits of the stored length count, so a length of 0x104 becomes 4.
        // params[0] gives the caller's room in bytes, and a longer block returns -1 without
        // copying anything.
        uint32_t length = stored->Length() & 0xFF;
        if (length == 0 || length > params[0]) return -1;
        *pipe = stored->pipe;
        std::memcpy(params, stored->block.data(), length);
        return 0;
    });
}

KORVO_API int kvSetSourceConfigurationPipe(const GUID *id, unsigned slot, const GUID *pipe, const uint32_t *params) {
    return Guarded(-1, [&] {
        if (!id || !pipe || !params) return -1;
        // The parameter block goes to the store as it is, and the store's answer decides between 0
        // and -1.
        return SourceConfigs().SetPipe(*id, slot, *pipe, params) ? 0 : -1;
    });
}

}  // extern "C"
