#include "config/config_document.h"

#include "config/atomic_file.h"
#include "config/xml_reader.h"
#include "config/xml_writer.h"
#include "platform/shell_folders.h"

#include <cstdlib>
#include <filesystem>

namespace korvo {
namespace {
constexpr const char *kRoot = "Korvo";
// Where the file goes when the user has no application-data folder.
constexpr const char *kFallbackPath = "/etc/korvo/kvconfig.kvx";
}  // namespace

std::string DefaultConfigPath() {
    std::string base = platform::ApplicationDataDirectory();
    if (base.empty()) return kFallbackPath;
    std::filesystem::path folder = std::filesystem::path(base) / "korvo";
    std::error_code ignored;  // a folder that cannot be made shows when the file is written
    std::filesystem::create_directories(folder, ignored);
    return (folder / "kvconfig.kvx").string();
}

bool ConfigDocument::Open(const std::string &path) {
    path_ = path;
    changed_ = false;
    version_ = 0;
    std::string text;
    std::optional<XmlDocument> read;
    if (ReadWholeFile(path, text)) read = ParseXml(text);
    if (!read) {
        MakeEmpty();
        return true;
    }
    document_ = std::move(*read);
    if (document_.Root()->name != kRoot) return false;
    if (const XmlNode *version = document_.FindPath("Korvo/VerInfo/Version/"))
        version_ = uint32_t(std::strtoul(version->text.c_str(), nullptr, 16));
    return true;
}

void ConfigDocument::Create(const std::string &path) {
    MakeEmpty();
    path_ = path;
    version_ = kNewVersion;
    changed_ = false;
}

bool ConfigDocument::Save(const std::optional<std::string> &path) {
    if (!path && !changed_) return true;
    auto text = SerializeXml(document_);
    return text && ReplaceFile(path.value_or(path_), *text);
}

bool ConfigDocument::RemoveCameraConfig(std::string_view elementName) {
    XmlNode *section = document_.FindPath("Korvo/CameraConfig/");
    const XmlNode *element = section ? section->FindChild(elementName) : nullptr;
    if (!element) return false;
    section->Remove(element);
    changed_ = true;
    return true;
}

const XmlNode *ConfigDocument::Setting(std::string_view name) const {
    const XmlNode *settings = document_.FindPath("Korvo/KorvoConfig/");
    return settings ? settings->FindChild(name) : nullptr;
}

void ConfigDocument::SetSetting(std::string_view name, std::string_view value) {
    Section("KorvoConfig").SetChild(name, value);
    changed_ = true;
}

XmlNode &ConfigDocument::Section(std::string_view name) {
    XmlNode &root = *document_.Root();
    XmlNode *section = root.FindChild(name);
    return section ? *section : root.Append(name);
}

void ConfigDocument::MakeEmpty() {
    document_ = XmlDocument();
    document_.Top().Append(kRoot);
}

}  // namespace korvo
