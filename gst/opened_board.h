// The board korvosrc captures from, opened with its input selected: the model and index, the
// input by kvcapture's names, a source configuration by identifier or a stored camera
// configuration; and what the source configuration says of the picture (size and rate).
// Shared: the destinations outlive the element's stop while downstream still holds their
// frames, and the board stays open until the last of them is given back.
#pragma once

#include <korvo/korvo.h>

#include <memory>
#include <string>

namespace korvo::gst {

struct BoardRequest {
    std::string model;
    int index = 0;
    std::string input;   // empty: composite on analog boards, the board's own otherwise
    std::string config;  // a source configuration's identifier, in braces
    std::string camera;  // a camera configuration stored in the configuration file
};

// Why a board could not be had: the request names nothing there is (the element's settings
// are wrong), or the board itself refused.
enum class OpenProblem { kBadSetting, kBoardRefused };

struct OpenFailure {
    OpenProblem problem;
    std::string text;
};

// The picture the source configuration gives; 0 where the signal decides.
struct SourcePicture {
    int width = 0;
    int height = 0;
    int rateNumerator = 30;
    int rateDenominator = 1;
};

class OpenedBoard {
public:
    // Nothing, with `failure` filled, when the request cannot be met.
    static std::shared_ptr<OpenedBoard> Open(const BoardRequest &request, OpenFailure &failure);
    OpenedBoard(const OpenedBoard &) = delete;
    OpenedBoard &operator=(const OpenedBoard &) = delete;
    ~OpenedBoard();

    KvHandle Device() const { return device_; }
    // What destinations are connected to: the selected input.
    KvHandle Source() const { return source_; }
    const SourcePicture &Picture() const { return picture_; }

private:
    OpenedBoard(KvHandle device, KvHandle source, const SourcePicture &picture)
        : device_(device), source_(source), picture_(picture) {}

    KvHandle device_;
    KvHandle source_;
    SourcePicture picture_;
};

}  // namespace korvo::gst
