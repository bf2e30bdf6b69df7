// Start and exit, each in a fixed order: configurations before windows at start, after them at exit.
#include "app/korvoscope_app.h"

#include "app/main_frame.h"

namespace korvo::viewer {

CKorvoscopeApp::CKorvoscopeApp() = default;

CKorvoscopeApp::~CKorvoscopeApp() {
    frame_.reset();
    configurations_.Close();
}

void CKorvoscopeApp::initInstance(const char16_t *configPath) {
    configurations_.Open(configPath);
    frame_ = std::make_unique<CMainFrame>(configurations_);
    frame_->show();
}

}  // namespace korvo::viewer
