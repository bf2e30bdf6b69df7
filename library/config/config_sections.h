// The two sections of a configuration document, "Korvo/CameraConfig" with one element per
// camera configuration and "Korvo/KorvoConfig" with one leaf per setting, and the changes an
// open configuration makes to them. Each change works on whichever document it is given: the
// one in memory at once, and the file as other writers left it when the configuration is saved.
#pragma once

#include "config/camera_element.h"
#include "config/xml_document.h"

#include <string_view>

namespace korvo {

inline constexpr std::string_view kConfigRoot = "Korvo";

// A document that holds only the root element.
XmlDocument EmptyConfigDocument();

// The camera configuration elements, or null when the document has none.
const XmlNode *CameraSection(const XmlDocument &document);
const XmlNode *FindSetting(const XmlDocument &document, std::string_view name);

// The setting a lookup of `name` finds gets the value; without one a new leaf is added.
void SetSetting(XmlDocument &document, std::string_view name, std::string_view value);
// Writes the camera element `element`; the one a lookup of that name finds is updated in place.
void PutCamera(XmlDocument &document, std::string_view element, const KvVideoConfig &video, const PipeSlots &pipes);
// Removes the first camera element of this name (ignoring case); false when there is none.
bool RemoveCamera(XmlDocument &document, std::string_view element);

}  // namespace korvo
