// The default input a board opens with, as the user stored it in the configuration file:
// a setting that names a camera configuration.
#pragma once

#include "sources/video_config.h"

#include <optional>
#include <string>

namespace korvo {

// The video configuration of the camera configuration that setting `name` names; nothing
// when the setting is empty or names no readable camera configuration.
std::optional<KvVideoConfig> DefaultCameraConfiguration(const char16_t *name);

// The setting's text, or `fallback` when the file or the setting is missing.
std::u16string DefaultSetting(const char16_t *name, const char16_t *fallback);

// Where the Camera Link boards keep the default from the file in the configuration store.
inline constexpr GUID kDefaultCameraLinkConfiguration = {
    0x2538BDCF, 0x9EB0, 0x40DF, {0xAE, 0x20, 0xDF, 0x1A, 0xDF, 0x08, 0x56, 0x27}};

// Puts the Camera Link default ("kvDefaultCLConfig") into the configuration store; false
// when the file names none.
bool LoadDefaultCameraLinkConfiguration();

}  // namespace korvo
