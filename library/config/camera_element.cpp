/*
 * Maps one camera configuration element of the file to the video and source configuration records,
 * and back. A table of twenty leaves gives each leaf's element name, number format and a getter
 * and setter on the matching field. WriteCameraElement formats each getter's value into a child
 * leaf, then writes a GUID leaf and a parameter-block leaf per pipe slot. ReadCameraValues and
 * ReadCameraPipes find the same children ignoring case and parse them back with ParseNumber,
 * strtoul and the GUID parser.
 */
#include "config/camera_element.h"

#include <korvo_base/guid_text.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvo {
namespace {

// Decimal is written signed, so a field holding 0xFFFFFFFF appears as "-1", which ParseNumber
// turns back into 0xFFFFFFFF.
enum class Format { Decimal, TwoHexDigits, Hex };

// One value leaf: its name when written, its name when read, its format, and function pointers to
// copy the field out of a video configuration and into a source configuration.
struct Leaf {
    const char *written;
    const char *read;  // the same element: names are found ignoring case
    Format format;
    uint32_t (*get)(const KvVideoConfig &);
    void (*set)(KvSourceConfig &, uint32_t);
};

// The lambdas capture nothing, so they convert to the plain function pointers of Leaf; the setter
// casts through decltype to the field's own type, so a narrower field keeps only the bits it can
// hold.
#define KV_LEAF(written, read, format, field)                                                    \
    Leaf {                                                                                       \
        written, read, Format::format, [](const KvVideoConfig &v) { return uint32_t(v.field); }, \
            [](KvSourceConfig &s, uint32_t x) { s.field = decltype(s.field)(x); }                \
    }

// This order is the order in which WriteCameraElement appends leaves that the element does not
// have yet.
const Leaf kLeaves[] = {
    KV_LEAF("configType", "configType", Decimal, configType),
    KV_LEAF("xOffset", "XOffset", Decimal, xOffset),
    KV_LEAF("yOffset", "YOffset", Decimal, yOffset),
    KV_LEAF("width", "Width", Decimal, width),
    KV_LEAF("height", "Height", Decimal, height),
    KV_LEAF("cameraLinkMode", "CameraLinkMode", Decimal, cameraLinkMode),
    KV_LEAF("pixelClock", "PixelClock", Decimal, pixelClock),
    KV_LEAF("bayerMode", "BayerMode", Decimal, bayerMode),
    KV_LEAF("cameraControlDirection", "CameraControlDirection", TwoHexDigits, cameraControlDirection),
    KV_LEAF("cameraControlDefault", "CameraControlDefault", TwoHexDigits, cameraControlDefault),
    KV_LEAF("ignoreValidFlags", "IgnoreValidFlags", TwoHexDigits, ignoreValidFlags),
    KV_LEAF("videoStandard", "VideoStandard", Decimal, videoStandard),
    KV_LEAF("squarePixel", "SquarePixel", Decimal, squarePixel),
    KV_LEAF("syncOnGreen", "SyncOnGreen", Decimal, syncOnGreen),
    KV_LEAF("videoType", "VideoType", Decimal, videoType),
    KV_LEAF("Flags", "Flags", Hex, Flags),
    KV_LEAF("roiLeft", "ROILeft", Hex, roiLeft),
    KV_LEAF("roiTop", "ROITop", Hex, roiTop),
    KV_LEAF("roiRight", "ROIRight", Hex, roiRight),
    KV_LEAF("roiBottom", "ROIBottom", Hex, roiBottom),
};
#undef KV_LEAF

// For example 5 gives "5" as Decimal, "0x05" as TwoHexDigits and "0x5" as Hex; TwoHexDigits pads
// to at least two digits but does not cut, so 0x1ff gives "0x1ff".
std::string FormatValue(Format format, uint32_t value) {
    char text[16];
    switch (format) {
    case Format::Decimal: std::snprintf(text, sizeof text, "%d", int32_t(value)); break;
    case Format::TwoHexDigits: std::snprintf(text, sizeof text, "0x%02x", value); break;
    case Format::Hex: std::snprintf(text, sizeof text, "0x%x", value); break;
    }
    return text;
}

// For example ("pipeGUID", 2) gives "pipeGUID2".
std::string SlotName(const char *prefix, unsigned slot) { return prefix + std::to_string(slot); }

// Writes Length() / 4 words, rounded down, as eight lowercase hex digits each with no separators;
// a Length() of 12 gives three words, 24 characters.
std::string BlockText(const PipeSlot &pipe) {
    std::string text;
    char word[9];
    for (uint32_t i = 0; i < pipe.Length() / 4; ++i) {
        std::snprintf(word, sizeof word, "%08x", pipe.block[i]);
        text += word;
    }
    return text;
}

// Eight hex digits per word, as many words as fit the slot.
void DecodeBlock(std::string_view text, PipeSlot &pipe) {
    // Stops at whichever runs out first, the slot's words or the text; 20 characters fill words 0
    // and 1 and then parse the last 4 characters as word 2, and later words keep their earlier
    // values.
    for (size_t i = 0; i < pipe.block.size() && i * 8 < text.size(); ++i) {
        std::string group(text.substr(i * 8, 8));
        // A group with no hex digits at its start converts to 0.
        pipe.block[i] = uint32_t(std::strtoul(group.c_str(), nullptr, 16));
    }
}

}  // namespace

// Base 0 lets strtoll read the prefix; for example "0x1f" gives 31, "010" gives 8 and "-1" gives
// 0xFFFFFFFF once truncated.
uint32_t ParseNumber(std::string_view text) {
    std::string value(text);
    return uint32_t(std::strtoll(value.c_str(), nullptr, 0));
}

void WriteCameraElement(XmlNode &element, const KvVideoConfig &video, const PipeSlots &pipes) {
    for (const Leaf &leaf : kLeaves) element.SetChild(leaf.written, FormatValue(leaf.format, leaf.get(video)));
    for (unsigned slot = 0; slot < pipes.size(); ++slot) {
        bool empty = pipes[slot].Length() == 0;
        // An empty slot still gets both leaves, with empty text, so every slot's leaves exist in
        // the element.
        element.SetChild(SlotName("pipeGUID", slot), empty ? std::string() : base::GuidText(pipes[slot].pipe));
        element.SetChild(SlotName("pipeParams", slot), empty ? std::string() : BlockText(pipes[slot]));
    }
}

KvSourceConfig ReadCameraValues(const XmlNode &element) {
    KvSourceConfig source{};
    for (const Leaf &leaf : kLeaves)
        if (const XmlNode *node = element.FindChild(leaf.read)) leaf.set(source, ParseNumber(node->text));
    return source;
}

std::vector<PipeSlot> ReadCameraPipes(const XmlNode &element) {
    std::vector<PipeSlot> pipes;
    // The vector holds only the leading run of complete slots: the loop ends at the first slot
    // whose GUID leaf is absent or does not parse, or whose parameter leaf is absent.
    for (unsigned slot = 0; slot < SourceConfigStore::kPipeSlots; ++slot) {
        const XmlNode *guid = element.FindChild(SlotName("pipeGUID", slot));
        auto id = guid ? base::ParseGuid(guid->text) : std::nullopt;
        const XmlNode *params = element.FindChild(SlotName("pipeParams", slot));
        if (!id || !params) break;
        PipeSlot pipe;
        pipe.pipe = *id;
        DecodeBlock(params->text, pipe);
        pipes.push_back(pipe);
    }
    return pipes;
}

}  // namespace korvo
