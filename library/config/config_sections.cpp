/*
 * Reads and edits the two sections under the root element. Lookups return null when the root or
 * section is absent; writers create the section under the root on first use. Every lookup goes
 * through FindChild, so names match ignoring case.
 */
#include "config/config_sections.h"

namespace korvo {
namespace {

constexpr std::string_view kCameraSection = "CameraConfig";
constexpr std::string_view kSettingSection = "KorvoConfig";

XmlNode *FindSection(const XmlDocument &document, std::string_view name) {
    XmlNode *root = document.Root();
    return root ? root->FindChild(name) : nullptr;
}

// Requires a document with a root element, such as one from EmptyConfigDocument or a file read
// with the "Korvo" root.
XmlNode &SectionForWriting(XmlDocument &document, std::string_view name) {
    XmlNode *section = FindSection(document, name);
    return section ? *section : document.Root()->Append(name);
}

}  // namespace

XmlDocument EmptyConfigDocument() {
    XmlDocument document;
    document.Top().Append(kConfigRoot);
    return document;
}

const XmlNode *CameraSection(const XmlDocument &document) { return FindSection(document, kCameraSection); }

const XmlNode *FindSetting(const XmlDocument &document, std::string_view name) {
    const XmlNode *settings = FindSection(document, kSettingSection);
    return settings ? settings->FindChild(name) : nullptr;
}

void SetSetting(XmlDocument &document, std::string_view name, std::string_view value) {
    SectionForWriting(document, kSettingSection).SetChild(name, value);
}

void PutCamera(XmlDocument &document, std::string_view element, const KvVideoConfig &video, const PipeSlots &pipes) {
    // SetChild empties the text of an existing camera element and reuses it, so leaves not in the
    // table stay as they were.
    WriteCameraElement(SectionForWriting(document, kCameraSection).SetChild(element, ""), video, pipes);
}

bool RemoveCamera(XmlDocument &document, std::string_view element) {
    XmlNode *section = FindSection(document, kCameraSection);
    const XmlNode *camera = section ? section->FindChild(element) : nullptr;
    if (!camera) return false;
    // When the last camera goes, Remove also clears the section's text.
    section->Remove(camera);
    return true;
}

}  // namespace korvo
