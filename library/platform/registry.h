// The machine's registry, local machine, read only: a text file in the form of a registry
// export, named by $KORVO_REGISTRY, else /etc/korvo/korvo.reg:
//
//   Windows Registry Editor Version 5.00
//   ; comment
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Korvo Imaging]
//   "ForceXIO2000Payload"=dword:00000040
//   "Name"="text with \\ and \" escaped"
//
// A missing file holds no keys. Key and value names compare without regard to ASCII case;
// when a value is given twice the later one counts. The file is read at each call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvo::platform {

// keyPath is below HKEY_LOCAL_MACHINE, e.g. "SOFTWARE\\Korvo Imaging". A value of another
// type answers like a missing one.
std::optional<uint32_t> ReadRegistryDword(std::string_view keyPath, std::string_view valueName);
std::optional<std::string> ReadRegistryString(std::string_view keyPath, std::string_view valueName);

}  // namespace korvo::platform
