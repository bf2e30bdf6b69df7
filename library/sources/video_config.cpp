/*
 * Converts between the public source records and the wire video record field by field, starting
 * from a zero-initialised record so any field not copied goes out as zero. From KvSourceConfig,
 * the offsets, standard, type, square-pixel and sync-on-green fields pass only for config types 1
 * and 2, and stay zero for other types. KvSourceConfigEx always yields config type 1, so its
 * offsets count as analog ones. The way back copies every shared field whatever the type.
 */
#include "sources/video_config.h"

namespace korvo {
namespace {
// Only the analog kinds carry offsets, standard, signal kind and sampling.
bool IsAnalog(int32_t configType) { return configType == 1 || configType == 2; }
}  // namespace

KvVideoConfig VideoConfigFrom(const KvSourceConfig &source) {
    KvVideoConfig video{};
    video.configType = source.configType;
    video.width = source.width;
    video.height = source.height;
    video.cameraLinkMode = source.cameraLinkMode;
    video.pixelClock = source.pixelClock;
    video.bayerMode = source.bayerMode;
    video.cameraControlDirection = source.cameraControlDirection;
    video.cameraControlDefault = source.cameraControlDefault;
    video.ignoreValidFlags = source.ignoreValidFlags;
    video.Flags = source.Flags;
    video.roiLeft = source.roiLeft;
    video.roiTop = source.roiTop;
    video.roiRight = source.roiRight;
    video.roiBottom = source.roiBottom;
    if (IsAnalog(source.configType)) {
        video.xOffset = source.xOffset;
        video.yOffset = source.yOffset;
        video.videoStandard = source.videoStandard;
        video.videoType = source.videoType;
        video.squarePixel = source.squarePixel;
        video.syncOnGreen = source.syncOnGreen;
    }
    return video;
}

KvVideoConfig VideoConfigFrom(const KvSourceConfigEx &source) {
    KvVideoConfig video{};
    // Type and standard are fixed here rather than taken from the source record; 1 is one of the
    // two types IsAnalog accepts.
    video.configType = 1;
    video.videoStandard = 2;
    video.width = source.width;
    video.height = source.height;
    video.xOffset = source.xOffset;
    video.yOffset = source.yOffset;
    video.pixelClock = source.pixelClock;
    video.videoType = source.videoType;
    video.Flags = source.Flags;
    // Only this conversion fills lineTotal; SourceConfigFrom does not carry it back.
    video.lineTotal = source.lineTotal;
    return video;
}

KvSourceConfig SourceConfigFrom(const KvVideoConfig &video) {
    KvSourceConfig source{};
    source.configType = video.configType;
    // Offsets, standard, type, square pixel and sync on green are copied for every type, including
    // types where VideoConfigFrom left them zero.
    source.xOffset = video.xOffset;
    source.yOffset = video.yOffset;
    source.width = video.width;
    source.height = video.height;
    source.cameraLinkMode = video.cameraLinkMode;
    source.pixelClock = video.pixelClock;
    source.bayerMode = video.bayerMode;
    source.cameraControlDirection = video.cameraControlDirection;
    source.cameraControlDefault = video.cameraControlDefault;
    source.ignoreValidFlags = video.ignoreValidFlags;
    // Cast to 16 bits: a value above 65535 keeps only its low 16 bits.
    source.videoStandard = uint16_t(video.videoStandard);
    source.videoType = video.videoType;
    source.squarePixel = video.squarePixel;
    source.syncOnGreen = video.syncOnGreen;
    source.Flags = video.Flags;
    source.roiLeft = video.roiLeft;
    source.roiTop = video.roiTop;
    source.roiRight = video.roiRight;
    source.roiBottom = video.roiBottom;
    return source;
}

}  // namespace korvo
