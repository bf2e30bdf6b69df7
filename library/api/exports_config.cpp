// Exports of the configuration store: open and close configuration files, read and write
// settings, add, find, list and delete camera configurations. The A forms convert from UTF-8
// and call the W forms.
#include "config/korvo_config.h"
#include "core/export_guard.h"
#include "core/handle_manager.h"

#include <korvo_base/text.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace korvo;

namespace {

// These are the W forms' buffer sizes in UTF-16 units, terminator included. A path of 259 units is
// accepted and one of 260 is not; names and values get 256.
constexpr size_t kPathCharacters = 260;
constexpr size_t kTextCharacters = 256;

// Text of an A export as UTF-16; empty when null, not UTF-8, or longer than the W form's
// buffer of `characters` (terminator included).
std::optional<std::u16string> Widen(const char *text, size_t characters) {
    if (!text) return std::nullopt;
    auto wide = base::Utf8ToUtf16(text);
    // Length is counted in UTF-16 units after conversion, so a character outside the Basic
    // Multilingual Plane counts twice.
    if (!wide || wide->size() >= characters) return std::nullopt;
    return wide;
}

// A W export's wide result as UTF-8 into the caller's `size` bytes.
bool Narrow(const char16_t *wide, char *out, int size) {
    auto narrow = base::Utf16ToUtf8(wide);
    // The terminator needs room too: "cam" needs size 4, and with size 3 nothing is written.
    if (!narrow || size <= 0 || narrow->size() + 1 > size_t(size)) return false;
    std::memcpy(out, narrow->c_str(), narrow->size() + 1);
    return true;
}

template <typename Call>
int CallConfig(KvHandle config, Call call) {
    auto object = InterfaceFromHandle<IConfig>(config, IID_IConfig);
    if (!object) return -1;
    return Failed(call(*object)) ? -1 : 0;
}

KvHandle IssueConfigHandle(ComPtr<CKorvoConfig> config) {
    // detach hands the ComPtr's reference to the handle table instead of adding one.
    return HandleTable().AddHandle(static_cast<IConfig *>(config.detach()));
}

// The configuration behind a handle. Every configuration handle is issued above, for a
// CKorvoConfig.
ComPtr<CKorvoConfig> ConfigFromHandle(KvHandle config) {
    auto object = InterfaceFromHandle<IConfig>(config, IID_IConfig);
    // The downcast holds only because of that rule. A failed lookup stays null, and callers check
    // for it.
    return ComPtr<CKorvoConfig>::Share(static_cast<CKorvoConfig *>(object.get()));
}

// The save of the configuration's changes: 0, or E_FAIL with errno telling why.
int SaveChanges(IConfig &config) { return Succeeded(config.SaveFile(nullptr)) ? 0 : int(E_FAIL); }

// Whether the configuration's file could not be read, and where it was set aside, for both
// forms of the query: `copyOut` puts the path into the caller's buffer.
template <typename CopyOut>
int UnreadableFile(KvHandle config, CopyOut copyOut) {
    auto object = ConfigFromHandle(config);
    if (!object) return -1;
    // 0 means the file was read, and 1 means it was not and its kept path was copied. -1 covers a
    // bad handle or a path that does not fit.
    if (!object->FileWasUnreadable()) return 0;
    return copyOut(object->UnreadableFileKeptAs()) ? 1 : -1;
}

// The enumerator's next entry into `name` (`size` characters) and `id`.
HRESULT NextCamera(IEnumCameraConfig &enumerator, char16_t *name, int size, GUID *id) {
    // A useless buffer is refused before Next, so no entry is taken from the enumerator for it.
    if (size <= 0) return E_FAIL;
    ICameraConfig *camera = nullptr;
    // Anything but S_OK, including an answer at the end of the list, is a failure.
    if (enumerator.Next(1, &camera, nullptr) != S_OK) return E_FAIL;
    uint32_t characters = uint32_t(size);
    return camera->GetCameraInfo(name, &characters, id);
}

}  // namespace

extern "C" {

KORVO_API KvHandle kvOpenConfigW(const char16_t *path) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        // If OpenFile fails, config goes out of scope and the new object is released with it.
        auto config = ComPtr<CKorvoConfig>::Share(new CKorvoConfig);
        if (Failed(config->OpenFile(path))) return 0;
        return IssueConfigHandle(std::move(config));
    });
}

KORVO_API KvHandle kvOpenConfigA(const char *path) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        // A null path goes to the W form unchanged, because Widen would turn it into a failure.
        // kvCreateConfigA has no such case and fails on null.
        if (!path) return kvOpenConfigW(nullptr);
        auto wide = Widen(path, kPathCharacters);
        return wide ? kvOpenConfigW(wide->c_str()) : 0;
    });
}

KORVO_API KvHandle kvCreateConfigW(const char16_t *path) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        if (!path) return 0;
        // The path is handed to CreateFile as UTF-8, so text that is not valid UTF-16 ends here
        // with 0.
        auto file = base::Utf16ToUtf8(path);
        if (!file) return 0;
        auto config = ComPtr<CKorvoConfig>::Share(new CKorvoConfig);
        config->CreateFile(*file);
        return IssueConfigHandle(std::move(config));
    });
}

KORVO_API KvHandle kvCreateConfigA(const char *path) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        auto wide = Widen(path, kPathCharacters);
        return wide ? kvCreateConfigW(wide->c_str()) : 0;
    });
}

KORVO_API int kvSaveConfig(KvHandle config) {
    return Guarded(int(E_FAIL), [&] {
        auto object = InterfaceFromHandle<IConfig>(config, IID_IConfig);
        // This export and kvCloseConfig answer E_FAIL on failure, not -1.
        return object ? SaveChanges(*object) : int(E_FAIL);
    });
}

KORVO_API int kvCloseConfig(KvHandle config) {
    return Guarded(int(E_FAIL), [&] {
        auto object = InterfaceFromHandle<IConfig>(config, IID_IConfig);
        if (!object) return int(E_FAIL);
        // The handle is destroyed whether or not the save worked, and the result tells the caller
        // what became of the changes.
        int saved = SaveChanges(*object);
        int cause = errno;  // what releasing the configuration does must not hide it
        // The lookup's own reference is dropped before the handle goes.
        object.reset();
        HandleTable().DestroyHandle(config);
        errno = cause;
        return saved;
    });
}

KORVO_API int kvGetUnreadableConfigFileW(KvHandle config, char16_t *keptAs, int size) {
    return Guarded(-1, [&] {
        return UnreadableFile(config, [&](const std::string &path) {
            auto wide = base::Utf8ToUtf16(path);
            // The kept path goes out as UTF-16 and needs its length plus one units. A failure here
            // answers -1, not 0, so the caller can tell it apart from a readable file.
            if (!keptAs || size <= 0 || !wide || wide->size() + 1 > size_t(size)) return false;
            std::copy(wide->begin(), wide->end(), keptAs);
            keptAs[wide->size()] = 0;
            return true;
        });
    });
}

KORVO_API int kvGetUnreadableConfigFileA(KvHandle config, char *keptAs, int size) {
    return Guarded(-1, [&] {
        return UnreadableFile(config, [&](const std::string &path) {
            if (!keptAs || size <= 0 || path.size() + 1 > size_t(size)) return false;
            std::memcpy(keptAs, path.c_str(), path.size() + 1);
            return true;
        });
    });
}

KORVO_API int kvGetConfigValueW(KvHandle config, const char16_t *name, char16_t *value, int size,
                                const char16_t *defaultValue) {
    return Guarded(-1, [&] {
        // A negative size is refused, while 0 goes on to GetConfigValue, which decides what an
        // empty buffer means.
        if (size < 0) return -1;
        uint32_t characters = uint32_t(size);
        return CallConfig(config, [&](IConfig &c) { return c.GetConfigValue(name, value, &characters, defaultValue); });
    });
}

KORVO_API int kvGetConfigValueA(KvHandle config, const char *name, char *value, int size, const char *defaultValue) {
    return Guarded(-1, [&] {
        auto wideName = Widen(name, kTextCharacters);
        auto wideDefault = Widen(defaultValue, kTextCharacters);
        // Unlike the W form, the A form needs a default value, and each text must fit in 255
        // units.
        if (!wideName || !wideDefault || !value) return -1;
        // The value comes back through a zeroed 256-unit buffer, and is then narrowed into the
        // caller's size bytes.
        char16_t buffer[kTextCharacters] = {};
        int result = kvGetConfigValueW(config, wideName->c_str(), buffer, int(kTextCharacters), wideDefault->c_str());
        if (result != 0) return result;
        // UTF-8 can take up to three bytes for one UTF-16 unit, so a value that fits the W form
        // may need a larger size here. For example, 10 characters of 2 bytes each need size 21.
        return Narrow(buffer, value, size) ? 0 : -1;
    });
}

KORVO_API int kvSetConfigValueW(KvHandle config, const char16_t *name, const char16_t *value) {
    return Guarded(-1, [&] { return CallConfig(config, [&](IConfig &c) { return c.SetConfigValue(name, value); }); });
}

KORVO_API int kvSetConfigValueA(KvHandle config, const char *name, const char *value) {
    return Guarded(-1, [&] {
        auto wideName = Widen(name, kTextCharacters);
        auto wideValue = Widen(value, kTextCharacters);
        if (!wideName || !wideValue) return -1;
        return kvSetConfigValueW(config, wideName->c_str(), wideValue->c_str());
    });
}

KORVO_API int kvAddCameraConfigW(KvHandle config, const char16_t *name, const GUID *sourceConfig) {
    return Guarded(-1, [&] {
        // sourceConfig is read by value, so a null is refused before the handle is looked up.
        if (!sourceConfig) return -1;
        return CallConfig(config, [&](IConfig &c) { return c.AddCameraConfig(name, *sourceConfig); });
    });
}

KORVO_API int kvAddCameraConfigA(KvHandle config, const char *name, const GUID *sourceConfig) {
    return Guarded(-1, [&] {
        auto wide = Widen(name, kTextCharacters);
        return wide ? kvAddCameraConfigW(config, wide->c_str(), sourceConfig) : -1;
    });
}

KORVO_API int kvDeleteCameraConfigW(KvHandle config, const char16_t *name) {
    return Guarded(-1, [&] { return CallConfig(config, [&](IConfig &c) { return c.DeleteCameraConfig(name); }); });
}

KORVO_API int kvDeleteCameraConfigA(KvHandle config, const char *name) {
    return Guarded(-1, [&] {
        auto wide = Widen(name, kTextCharacters);
        // A name that does not convert answers E_FAIL here, where the other A forms answer -1.
        return wide ? kvDeleteCameraConfigW(config, wide->c_str()) : int(E_FAIL);
    });
}

KORVO_API int kvFindCameraConfigW(KvHandle config, const char16_t *name, GUID *sourceConfig) {
    return Guarded(
        -1, [&] { return CallConfig(config, [&](IConfig &c) { return c.FindCameraConfig(name, sourceConfig); }); });
}

KORVO_API int kvFindCameraConfigA(KvHandle config, const char *name, GUID *sourceConfig) {
    return Guarded(-1, [&] {
        auto wide = Widen(name, kTextCharacters);
        return wide ? kvFindCameraConfigW(config, wide->c_str(), sourceConfig) : -1;
    });
}

KORVO_API KvHandle kvGetFirstCameraConfigW(KvHandle config, char16_t *name, int size, GUID *sourceConfig) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        auto object = InterfaceFromHandle<IConfig>(config, IID_IConfig);
        if (!object) return 0;
        ComPtr<IEnumCameraConfig> enumerator;
        if (Failed(object->EnumCameraConfigs(enumerator.put()))) return 0;
        // Without a first entry no handle is made, and the enumerator is released on return. So an
        // empty list answers 0, with nothing to close.
        if (Failed(NextCamera(*enumerator, name, size, sourceConfig))) return 0;
        // The handle takes over the enumerator's reference, and kvCloseConfigEnum gives it back.
        return HandleTable().AddHandle(enumerator.detach());
    });
}

KORVO_API KvHandle kvGetFirstCameraConfigA(KvHandle config, char *name, int size, GUID *sourceConfig) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        if (!name || size <= 0) return 0;
        // The wide buffer holds size units, so the W call gets the same capacity that the caller
        // gave in bytes.
        std::u16string buffer(size_t(size), u'\0');
        KvHandle enumeration = kvGetFirstCameraConfigW(config, buffer.data(), size, sourceConfig);
        if (enumeration && !Narrow(buffer.c_str(), name, size)) {
            // When the name does not fit, the new handle is destroyed, so the caller is not left
            // holding one it never received.
            HandleTable().DestroyHandle(enumeration);
            return 0;
        }
        return enumeration;
    });
}

KORVO_API int kvGetNextCameraConfigW(KvHandle enumeration, char16_t *name, int size, GUID *sourceConfig) {
    return Guarded(-1, [&] {
        auto enumerator = InterfaceFromHandle<IEnumCameraConfig>(enumeration, IID_IEnumCameraConfig);
        if (!enumerator) return -1;
        // The end of the list answers -1 as well, through NextCamera.
        return Failed(NextCamera(*enumerator, name, size, sourceConfig)) ? -1 : 0;
    });
}

KORVO_API int kvGetNextCameraConfigA(KvHandle enumeration, char *name, int size, GUID *sourceConfig) {
    return Guarded(-1, [&] {
        if (!name || size <= 0) return -1;
        std::u16string buffer(size_t(size), u'\0');
        if (kvGetNextCameraConfigW(enumeration, buffer.data(), size, sourceConfig) != 0) return -1;
        return Narrow(buffer.c_str(), name, size) ? 0 : -1;
    });
}

KORVO_API int kvCloseConfigEnum(KvHandle enumeration) {
    return Guarded(-1, [&] {
        // Only an enumeration handle is accepted, so a configuration handle cannot be destroyed
        // through this call. The lookup's temporary reference ends with the condition.
        if (!InterfaceFromHandle<IEnumCameraConfig>(enumeration, IID_IEnumCameraConfig)) return -1;
        HandleTable().DestroyHandle(enumeration);
        return 0;
    });
}

}  // extern "C"
