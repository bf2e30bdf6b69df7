// The configuration file as a document: where it lives, how it is opened, created and saved,
// and its two sections, the camera configurations and the settings.
#pragma once

#include "config/xml_document.h"

#include <optional>
#include <string>

namespace korvo {

// "kvconfig.kvx" in the user's application-data folder ("korvo" below it, made when missing).
std::string DefaultConfigPath();

class ConfigDocument {
public:
    static constexpr uint32_t kNewVersion = 0x100;

    // Reads the file; a missing, unreadable or malformed file gives an empty document. Fails
    // only for a well-formed file whose root is not "Korvo".
    bool Open(const std::string &path);
    // An empty document bound to `path`; the file is not touched.
    void Create(const std::string &path);
    // Without a path: to the bound path, and only when changed. With one: always, there.
    bool Save(const std::optional<std::string> &path = std::nullopt);

    uint32_t Version() const { return version_; }
    // The camera configuration elements, or null when the file has none.
    const XmlNode *CameraConfigs() const { return document_.FindPath("Korvo/CameraConfig/"); }
    XmlNode &CameraConfigsForWriting() { return Section("CameraConfig"); }
    // Removes the first camera element of this name (ignoring case); false when there is none.
    bool RemoveCameraConfig(std::string_view elementName);
    const XmlNode *Setting(std::string_view name) const;
    void SetSetting(std::string_view name, std::string_view value);
    void MarkChanged() { changed_ = true; }

private:
    XmlNode &Section(std::string_view name);
    void MakeEmpty();

    XmlDocument document_;
    std::string path_;
    uint32_t version_ = kNewVersion;
    bool changed_ = false;
};

}  // namespace korvo
