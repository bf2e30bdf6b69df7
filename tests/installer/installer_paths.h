// What the build made for these tests; the paths come from tests/installer/CMakeLists.txt.
#pragma once

#include <ostream>
#include <string>

namespace kvtest {

struct Program {
    std::string name;
    std::string path;
};

inline void PrintTo(const Program &p, std::ostream *os) { *os << p.name; }

inline const Program kInstaller86{"kvinstaller86", KV_INSTALLER86};
inline const Program kInstaller64{"kvinstaller64", KV_INSTALLER64};
inline const Program kInstaller64WithoutResources{"kvinstaller64_without_resources", KV_INSTALLER64_WITHOUT_RESOURCES};

inline const std::string kLibraryDir = KV_LIBRARY_DIR;                     // the real libdifxapi.so
inline const std::string kRecordingLibraryDir = KV_RECORDING_LIBRARY_DIR;  // recording_difxapi.cpp
inline const std::string kDriversDir = KV_DRIVERS_DIR;                     // the boards' package

}  // namespace kvtest
