// The application object, one per process: the stored-configuration objects for the whole
// run (made first, opened on the default configuration file at start, closed at exit, the
// analog one first) and the main window.
#pragma once

#include "model/stored_configurations.h"

#include <memory>

namespace korvo::viewer {

class CMainFrame;

class CKorvoscopeApp {
public:
    // Makes the stored-configuration objects; the analog one already derives this run's
    // YPbPr + Sync configurations from the library.
    CKorvoscopeApp();
    // The window goes first (its view stops and closes the boards), then the files close.
    ~CKorvoscopeApp();
    CKorvoscopeApp(const CKorvoscopeApp &) = delete;
    CKorvoscopeApp &operator=(const CKorvoscopeApp &) = delete;

    // Opens the configuration file (a failure leaves the defaults in force, unreported),
    // makes the main window, which starts the first board, and shows it. `configPath` null
    // means the default file.
    void initInstance(const char16_t *configPath = nullptr);

    StoredConfigurations &configurations() { return configurations_; }
    CMainFrame &mainFrame() const { return *frame_; }

private:
    StoredConfigurations configurations_;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace korvo::viewer
