#include "models/default_configuration.h"

#include "pipeline/source_config_store.h"

namespace korvo {
namespace {

constexpr int kTextLength = 260;

// The default configuration file, open for the life of the object.
class DefaultConfigFile {
public:
    DefaultConfigFile() : handle_(kvOpenConfigW(nullptr)) {}
    ~DefaultConfigFile() {
        if (handle_) kvCloseConfig(handle_);
    }
    DefaultConfigFile(const DefaultConfigFile &) = delete;
    DefaultConfigFile &operator=(const DefaultConfigFile &) = delete;

    std::optional<std::u16string> Setting(const char16_t *name, const char16_t *fallback) const {
        char16_t text[kTextLength] = {};
        if (!handle_ || kvGetConfigValueW(handle_, name, text, kTextLength, fallback) != 0) return std::nullopt;
        return std::u16string(text);
    }
    KvHandle Handle() const { return handle_; }

private:
    KvHandle handle_;
};

}  // namespace

std::optional<KvVideoConfig> DefaultCameraConfiguration(const char16_t *name) {
    DefaultConfigFile file;
    std::optional<std::u16string> camera = file.Setting(name, u"");
    GUID stored{};
    KvSourceConfig source{};
    if (!camera || camera->empty() || kvFindCameraConfigW(file.Handle(), camera->c_str(), &stored) != 0 ||
        kvGetSourceConfiguration(&stored, &source) != 0)
        return std::nullopt;
    return VideoConfigFrom(source);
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
