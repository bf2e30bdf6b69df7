// The application's stored-configuration objects, one per listed board type, made before the
// application starts (the analog one already calls the library), opened on one file at start
// and closed at exit, each through its own handle and so with its own copy of the file.
#pragma once

#include "analog_config.h"
#include "board_type.h"
#include "camera_link_config.h"
#include "cedar_config.h"

namespace korvo::viewer {

class StoredConfigurations {
public:
    // Opens every object on the file (null: the default one); a file that does not open
    // leaves the defaults in force and is not reported.
    void Open(const char16_t *path);
    // The analog object first, then the Cedar's: the last one closed is written last.
    void Close();
    CInputConfig &ForBoardType(BoardType type);
    // The Birch's object as what it is: the Camera Link page stores named cameras through it.
    CCameraLinkConfig &CameraLink() { return cameraLink_; }

private:
    // Constructed in this order, the Cedar's before the analog one.
    CCedarConfig cedar_;
    CAnalogConfig analog_;
    CCameraLinkConfig cameraLink_;
};

}  // namespace korvo::viewer
