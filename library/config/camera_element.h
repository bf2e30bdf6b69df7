// A camera configuration element of the configuration file: twenty value leaves and four pipe
// slots, written from a stored source configuration and read back into a public record.
#pragma once

#include "config/xml_document.h"
#include "sources/source_config_store.h"

#include <array>
#include <optional>
#include <vector>

namespace korvo {

using PipeSlots = std::array<PipeSlot, SourceConfigStore::kPipeSlots>;

// Sets the leaves of `element` in the file's order; existing leaves keep their place.
void WriteCameraElement(XmlNode &element, const KvVideoConfig &video, const PipeSlots &pipes);

// The value leaves; missing ones read as 0.
KvSourceConfig ReadCameraValues(const XmlNode &element);

// The pipe slots in order, up to the first slot whose GUID or parameters are missing or
// unreadable.
std::vector<PipeSlot> ReadCameraPipes(const XmlNode &element);

// A number as the file writes it: optional minus, "0x" hexadecimal, "0" octal, else decimal;
// the low 32 bits are kept.
uint32_t ParseNumber(std::string_view text);

}  // namespace korvo
