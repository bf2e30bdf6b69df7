// The base of the stored-configuration objects: one open configuration file through which a
// board type's page remembers its input choice and adjustment values. The derived classes
// say what the default selection is, how it is stored, how inputs are named and what is read
// when the file is opened; the operations are virtual in this order, which pages rely on.
#pragma once

#include <korvo/korvo.h>

#include <string>

namespace korvo::viewer {

class CInputConfig {
public:
    // The camera configuration that holds the default analog selection.
    static constexpr const char16_t *kDefaultConfigName = u"DefaultAnalogConfig";
    // Values are read through buffers of this many characters.
    static constexpr int kValueCapacity = 256;

    CInputConfig() = default;
    CInputConfig(const CInputConfig &) = delete;
    CInputConfig &operator=(const CInputConfig &) = delete;
    // Closes the file when still open.
    virtual ~CInputConfig();

    // Opens the file (null: DefaultConfigFilePath()) and loads from it; 0, or KV_E_FAIL when
    // the file does not open or the load fails. An open object is closed first.
    virtual HRESULT Open(const char16_t *path);
    // Writes the file when something changed, and closes it.
    virtual void Close();
    // Each output is written only when given.
    virtual void GetDefaultSelection(GUID *configuration, int *source, int *input) = 0;
    virtual HRESULT StoreDefaultSelection(const GUID &configuration, int source, int input) = 0;
    // The source configuration of the named camera configuration (null: kDefaultConfigName);
    // composite NTSC CCIR when there is none. Always 0.
    virtual HRESULT FindConfiguration(const char16_t *name, GUID *configuration);
    // Binds the name (null: kDefaultConfigName) to the configuration; 0 or KV_E_FAIL.
    virtual HRESULT AddConfiguration(const char16_t *name, const GUID &configuration);
    // Removes the named camera configuration from the file; 0, or KV_E_FAIL when there is none.
    // Not virtual: the virtual operations keep the order pages rely on.
    HRESULT DeleteConfiguration(const char16_t *name);
    // The setting's text, or `defaultText` when it is not set; 0 or KV_E_FAIL.
    virtual HRESULT GetValue(const char16_t *key, char16_t *buffer, int capacity, const char16_t *defaultText);
    virtual HRESULT SetValue(const char16_t *key, const char16_t *text);
    // The name of input `which` (only 0 is named); 0, or -1 when there is no such input.
    virtual int InputName(int which, char16_t *buffer, int capacity) = 0;
    // Reads what the object keeps from a just-opened file; negative when that fails.
    virtual int Load(KvHandle config) = 0;

    // A setting read as an integer with base detection; `defaultValue` when it cannot be read.
    int GetIntegerValue(const char16_t *key, int defaultValue);
    // Stored as decimal text.
    HRESULT SetIntegerValue(const char16_t *key, int value);

    // The path given at open, or the default one.
    const std::u16string &Path() const { return path_; }

protected:
    KvHandle ConfigHandle() const { return config_; }
    // Copies a name into a caller's buffer, cut to fit; -1 when there is no room at all.
    static int CopyName(const char16_t *name, char16_t *buffer, int capacity);

private:
    std::u16string path_;
    KvHandle config_ = 0;
};

}  // namespace korvo::viewer
