#include "models/default_configuration.h"

#include "config/korvo_config.h"
#include "sources/source_config_store.h"

namespace korvo {
namespace {

constexpr uint32_t kTextLength = 260;

// The default configuration file, open for the life of the object. Nothing is written back:
// a board reads its defaults, it never changes them.
class DefaultConfigFile {
public:
    DefaultConfigFile() : opened_(Succeeded(config_->OpenFile(nullptr))) {}

    std::optional<std::u16string> Setting(const char16_t *name, const char16_t *fallback) const {
        char16_t text[kTextLength] = {};
        uint32_t size = kTextLength;
        if (!opened_ || Failed(config_->GetConfigValue(name, text, &size, fallback))) return std::nullopt;
        return std::u16string(text);
    }

    std::optional<GUID> CameraConfig(const char16_t *name) const {
        GUID stored{};
        if (!opened_ || Failed(config_->FindCameraConfig(name, &stored))) return std::nullopt;
        return stored;
    }

private:
    ComPtr<CKorvoConfig> config_ = ComPtr<CKorvoConfig>::Share(new CKorvoConfig);
    bool opened_;
};

}  // namespace

std::optional<KvVideoConfig> DefaultCameraConfiguration(const char16_t *name) {
    DefaultConfigFile file;
    std::optional<std::u16string> camera = file.Setting(name, u"");
    if (!camera || camera->empty()) return std::nullopt;
    std::optional<GUID> stored = file.CameraConfig(camera->c_str());
    std::optional<KvVideoConfig> video = stored ? SourceConfigs().Find(*stored) : std::nullopt;
    if (!video) return std::nullopt;
    // Through the public record, as an application reading the same camera configuration sees it.
    return VideoConfigFrom(SourceConfigFrom(*video));
}

std::u16string DefaultSetting(const char16_t *name, const char16_t *fallback) {
    return DefaultConfigFile().Setting(name, fallback).value_or(fallback);
}

bool LoadDefaultCameraLinkConfiguration() {
    std::optional<KvVideoConfig> stored = DefaultCameraConfiguration(u"kvDefaultCLConfig");
    if (stored) SourceConfigs().Add(kDefaultCameraLinkConfiguration, *stored);
    return stored.has_value();
}

}  // namespace korvo
