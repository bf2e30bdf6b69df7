// A driver-install library for tests of the installer's side of the calls: it appends one
// line per call to the file $KV_RECORDING_LOG ("install 0x0 null path") and answers, call
// by call, the results listed in $KV_RECORDING_RESULTS ("259,0"; 0 once the list is used up).

#include "difxapi.h"

#include <korvo_base/text.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

uint32_t NextResult() {
    static size_t call = 0;
    const char *results = std::getenv("KV_RECORDING_RESULTS");
    std::string list = results ? results : "";
    for (size_t skipped = 0; skipped < call && !list.empty(); ++skipped) {
        const auto comma = list.find(',');
        list = comma == std::string::npos ? "" : list.substr(comma + 1);
    }
    ++call;
    return list.empty() ? 0 : static_cast<uint32_t>(std::stoul(list, nullptr, 0));
}

uint32_t Record(const char *operation, const char16_t *infPath, uint32_t flags, const void *installerInfo) {
    const auto path = korvo::base::Utf16ToUtf8(infPath);
    if (std::FILE *log = std::fopen(std::getenv("KV_RECORDING_LOG"), "a")) {
        std::fprintf(log, "%s 0x%x %s %s\n", operation, flags, installerInfo ? "info" : "null",
                     path ? path->c_str() : "<not UTF-16>");
        std::fclose(log);
    }
    return NextResult();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) uint32_t DriverPackageInstallW(const char16_t *infPath,
                                                                                 uint32_t flags,
                                                                                 const void *installerInfo,
                                                                                 int32_t *needReboot) {
    return Record("install", infPath, flags, installerInfo);
}

extern "C" __attribute__((visibility("default"))) uint32_t DriverPackageUninstallW(const char16_t *infPath,
                                                                                   uint32_t flags,
                                                                                   const void *installerInfo,
                                                                                   int32_t *needReboot) {
    return Record("uninstall", infPath, flags, installerInfo);
}
