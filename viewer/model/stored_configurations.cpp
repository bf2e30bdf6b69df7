// Opening and closing order of the stored-configuration objects.
#include "stored_configurations.h"

namespace korvo::viewer {

// Each object opens its own handle on the same path, and their results are ignored.
void StoredConfigurations::Open(const char16_t *path) {
    analog_.Open(path);
    cedar_.Open(path);
    cameraLink_.Open(path);
}

void StoredConfigurations::Close() {
    analog_.Close();
    cedar_.Close();
    cameraLink_.Close();
}

// Alder boards, and any value the switch does not name, get the analog object.
CInputConfig &StoredConfigurations::ForBoardType(BoardType type) {
    switch (type) {
    case BoardType::kCedar: return cedar_;
    case BoardType::kBirch: return cameraLink_;
    case BoardType::kAlder: break;
    }
    return analog_;
}

}  // namespace korvo::viewer
