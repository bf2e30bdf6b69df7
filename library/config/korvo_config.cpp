/*
 * Implements the IConfig interface over a ConfigDocument and a list of camera configurations.
 * Opening reads the camera section, creates one source configuration in the store per element and
 * lists it under its display name. Setters do not touch the file: they turn each edit into a
 * change applied to the document now and replayed at the next save. Names cross the interface as
 * UTF-16 and are stored as UTF-8, with a camera name's spaces held as underscores in its element
 * name.
 */
#include "config/korvo_config.h"

#include "config/camera_element.h"
#include "config/config_sections.h"
#include "config/xml_validation.h"
#include "core/debug_print.h"

#include <korvo_base/text.h>

#include <algorithm>
#include <cerrno>

namespace korvo {
namespace {

// Names and values are at most this many bytes once converted.
constexpr size_t kMaxTextBytes = 511;

// Null, invalid UTF-16, or more than 511 UTF-8 bytes all give nullopt, which callers report as
// E_INVALIDARG.
std::optional<std::string> Narrow(const char16_t *text) {
    if (!text) return std::nullopt;
    auto narrow = base::Utf16ToUtf8(text);
    if (!narrow || narrow->size() > kMaxTextBytes) return std::nullopt;
    return narrow;
}

// A camera configuration's element: the name with its spaces as '_'.
std::string ElementName(std::string name) {
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// Reverses ElementName, so an underscore the caller typed also comes back as a space.
std::string DisplayName(std::string name) {
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

// Two names are one camera configuration when the file cannot tell their elements apart: a
// space is stored as '_', and elements are found ignoring case.
bool SameCamera(const std::string &a, const std::string &b) {
    // For example "front cam" and "Front_Cam" both become element "front_cam" ignoring case, so
    // they count as the same camera.
    return EqualsIgnoringCase(ElementName(a), ElementName(b));
}

HRESULT CopyOut(std::string_view text, char16_t *buffer, uint32_t size) {
    auto wide = base::Utf8ToUtf16(text);
    // `size` counts the terminator: a five-character value needs a size of at least 6, and a
    // smaller buffer is left untouched.
    if (!wide || wide->size() + 1 > size) return E_FAIL;
    std::copy(wide->begin(), wide->end(), buffer);
    buffer[wide->size()] = 0;
    return S_OK;
}

}  // namespace

CKorvoConfig::~CKorvoConfig() {
    // Each listed camera's source configuration is removed from the store, ending the ownership
    // that reading or adding began.
    for (const auto &camera : cameras_) SourceConfigs().Remove(camera->SourceConfig());
}

HRESULT CKorvoConfig::OpenFile(const char16_t *path) {
    std::string file;
    if (path) {
        auto narrow = base::Utf16ToUtf8(path);
        if (!narrow) return E_FAIL;
        file = *narrow;
    } else {
        file = DefaultConfigPath();
    }
    // When Open fails, the camera list is not read.
    if (!document_.Open(file)) return E_FAIL;
    ReadCameraConfigs();
    return S_OK;
}

void CKorvoConfig::ReadCameraConfigs() {
    const XmlNode *section = CameraSection(document_.Document());
    if (!section) return;
    for (const auto &element : section->children) {
        // Nothing could have stored it, and no caller could be given it: it would end every
        // walk of the list before the cameras after it.
        if (element->name.size() > kMaxTextBytes) {
            DebugPrint("kvconfig: a camera configuration name of %zu bytes is skipped\n", element->name.size());
            continue;
        }
        // The leaves become a source configuration first; an element the store will not create is
        // skipped along with its pipes.
        auto id = SourceConfigs().Create(VideoConfigFrom(ReadCameraValues(*element)));
        if (!id) continue;
        auto pipes = ReadCameraPipes(*element);
        for (unsigned slot = 0; slot < pipes.size(); ++slot)
            SourceConfigs().SetPipe(*id, slot, pipes[slot].pipe, pipes[slot].block.data());
        cameras_.push_back(ComPtr<CCameraConfig>::Share(new CCameraConfig(DisplayName(element->name), *id)));
    }
}

HRESULT CKorvoConfig::SaveFile(const char16_t *path) {
    std::optional<std::string> file;
    if (path) {
        file = base::Utf16ToUtf8(path);
        if (!file) return E_FAIL;
    }
    if (int error = document_.Save(file)) {
        // HRESULT carries no cause, so the errno value from the save is left in errno for the
        // caller.
        errno = error;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CKorvoConfig::GetVersion(uint32_t *version) {
    if (!version) return E_POINTER;
    *version = document_.Version();
    return S_OK;
}

HRESULT CKorvoConfig::GetConfigValue(const char16_t *name, char16_t *value, uint32_t *size,
                                     const char16_t *defaultValue) {
    if (!value || !size) return E_POINTER;
    auto key = Narrow(name);
    if (!key) return E_INVALIDARG;
    // A found setting is converted to UTF-16 and copied; E_FAIL when it does not fit.
    if (const XmlNode *setting = FindSetting(document_.Document(), *key)) return CopyOut(setting->text, value, *size);
    // With no setting and no default, S_OK is returned and `value` keeps what it held.
    if (!defaultValue) return S_OK;
    std::u16string_view fallback(defaultValue);
    if (fallback.size() + 1 > *size) return E_FAIL;
    std::copy(fallback.begin(), fallback.end(), value);
    value[fallback.size()] = 0;
    return S_OK;
}

HRESULT CKorvoConfig::SetConfigValue(const char16_t *name, const char16_t *value) {
    auto key = Narrow(name);
    auto text = Narrow(value);
    // The name must be a valid element name and the value valid XML text before any change is
    // made.
    if (!key || !text || !IsXmlElementName(*key) || !IsXmlText(*text)) return E_INVALIDARG;
    // The change always reports success, so every accepted set is recorded and marks the document
    // changed.
    document_.Apply([name = *key, value = *text](XmlDocument &document) {
        SetSetting(document, name, value);
        return true;
    });
    return S_OK;
}

HRESULT CKorvoConfig::FindCameraConfig(const char16_t *name, GUID *sourceConfig) {
    if (!sourceConfig) return E_POINTER;
    auto wanted = Narrow(name);
    if (!wanted) return E_INVALIDARG;
    for (const auto &camera : cameras_) {
        if (SameCamera(camera->Name(), *wanted)) {
            *sourceConfig = camera->SourceConfig();
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CKorvoConfig::EnumCameraConfigs(IEnumCameraConfig **result) {
    if (!result) return E_POINTER;
    *result = new CEnumCameraConfig(ComPtr<IUnknown>::Share(this), cameras_);
    (*result)->AddRef();
    return S_OK;
}

HRESULT CKorvoConfig::AddCameraConfig(const char16_t *name, const GUID &sourceConfig) {
    auto given = Narrow(name);
    if (!given) return E_INVALIDARG;
    std::string element = ElementName(*given);
    // The name is checked after spaces become underscores, since that is the element that will be
    // written.
    if (!IsXmlElementName(element)) return E_INVALIDARG;
    auto video = SourceConfigs().Find(sourceConfig);
    // An unknown source configuration fails before the document or list changes.
    if (!video) return E_FAIL;
    PipeSlots pipes{};
    for (unsigned slot = 0; slot < pipes.size(); ++slot)
        pipes[slot] = SourceConfigs().GetPipe(sourceConfig, slot).value_or(PipeSlot{});

    document_.Apply([element, video = *video, pipes](XmlDocument &document) {
        PutCamera(document, element, video, pipes);
        return true;
    });

    // A camera already listed under a matching name is pointed at the new source configuration;
    // otherwise a new entry is added.
    auto listed =
        std::find_if(cameras_.begin(), cameras_.end(), [&](const auto &c) { return SameCamera(c->Name(), *given); });
    if (listed != cameras_.end())
        (*listed)->SetSourceConfig(sourceConfig);
    else
        cameras_.push_back(ComPtr<CCameraConfig>::Share(new CCameraConfig(*given, sourceConfig)));
    return S_OK;
}

HRESULT CKorvoConfig::DeleteCameraConfig(const char16_t *name) {
    auto given = Narrow(name);
    if (!given) return E_INVALIDARG;
    // E_FAIL when no element matched, and then no change is recorded.
    bool removed = document_.Apply(
        [element = ElementName(*given)](XmlDocument &document) { return RemoveCamera(document, element); });
    return removed ? S_OK : E_FAIL;
}

}  // namespace korvo
