// The Birch boards' stored configuration: the camera configuration named by the
// "kvDefaultCLConfig" setting, the same one the board itself opens with, so that the viewer
// selects what the board already runs and a choice stored here is the board's next default.
#pragma once

#include "input_config.h"

#include <string>

namespace korvo::viewer {

class CCameraLinkConfig : public CInputConfig {
public:
    // The name a first stored choice is kept under when the setting names none.
    static constexpr const char16_t *kFirstConfigName = u"DefaultCLConfig";

    // The named camera configuration's source configuration; without one, the built-in Camera
    // Link source whose size comes from the camera (KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2). Source
    // and input 0.
    void GetDefaultSelection(GUID *configuration, int *source, int *input) override;
    // Binds the setting's name (or kFirstConfigName) to the configuration and names it in the
    // setting. A Birch's camera is its only source and input, so those are not stored.
    HRESULT StoreDefaultSelection(const GUID &configuration, int source, int input) override;
    // Binds `name` to the configuration and names it in the setting: the Camera Link page's
    // Apply, which makes a camera of its own the board's default.
    HRESULT StoreSelectionAs(const std::u16string &name, const GUID &configuration);
    int InputName(int which, char16_t *buffer, int capacity) override;
    int Load(KvHandle config) override;

    // As last loaded or stored; empty when the setting names none.
    const std::u16string &ConfigName() const { return configName_; }

private:
    std::u16string configName_;
};

}  // namespace korvo::viewer
