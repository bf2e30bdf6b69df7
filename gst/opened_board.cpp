/*
 * Opens one board and sets its input from the element's request. The model is looked up, and at
 * most one of config, camera and input may be set. The matching chooser yields a source
 * configuration id and record, and the resulting OpenedBoard keeps the device, the source and the
 * picture that record gives. Each failure fills OpenFailure, telling bad settings apart from
 * refusals by the board or library.
 */
#include "opened_board.h"

#include "board_names.h"

#include <korvo_base/guid_text.h>

#include <optional>

namespace korvo::gst {
namespace {

// The analog standards a source configuration names; anything else is a digital source.
constexpr uint16_t kNtsc = 0, kPal = 1;

// What a chooser hands to Open: the id and connector for kvSetDeviceInput, and the record
// PictureOf reads.
struct ChosenConfig {
    GUID id{};
    KvSourceConfig record{};
    int connector = 0;  // -1: the board's own
};

std::optional<ChosenConfig> ChooseByIdentifier(const std::string &text, OpenFailure &failure) {
    ChosenConfig chosen;
    auto id = base::ParseGuid(text);
    // Both an unparsable text and an id the library does not know end as a bad setting.
    if (!id || kvGetSourceConfiguration(&*id, &chosen.record) != 0) {
        failure = {OpenProblem::kBadSetting, "no source configuration '" + text + "' (see kvcapture configs)"};
        return std::nullopt;
    }
    chosen.id = *id;
    return chosen;
}

std::optional<ChosenConfig> ChooseCamera(const std::string &name, OpenFailure &failure) {
    KvHandle file = kvOpenConfigA(nullptr);
    if (!file) {
        failure = {OpenProblem::kBoardRefused, "cannot open the configuration file kvconfig.kvx"};
        return std::nullopt;
    }
    ChosenConfig chosen;
    GUID stored{};
    // The stored configuration goes with the file; a copy of it outlives the file.
    const bool found = kvFindCameraConfigA(file, name.c_str(), &stored) == 0 &&
                       kvGetSourceConfiguration(&stored, &chosen.record) == 0 &&
                       kvCreateSourceConfiguration(&chosen.record, &chosen.id) == 0;
    // Closed on success and failure alike, after the record has been copied into a new
    // configuration whose id chosen keeps.
    kvCloseConfig(file);
    if (!found) {
        failure = {OpenProblem::kBadSetting, "no camera configuration '" + name + "' (see kvcapture camera list)"};
        return std::nullopt;
    }
    return chosen;
}

std::optional<ChosenConfig> ChooseInput(const kvcapture::Model &model, const std::string &input, OpenFailure &failure) {
    // With input unset, analog models fall back to composite and the others to the board's current
    // input.
    const std::string name = !input.empty() ? input : model.analog ? "composite" : "current";
    ChosenConfig chosen;
    if (name == "current") {
        // Current leaves the record zeroed, so PictureOf gives width and height 0.
        chosen.id = KVSOURCECONFIG_CURRENT;
        chosen.connector = -1;
        return chosen;
    }
    const kvcapture::InputKind *kind = kvcapture::FindInputKind(name);
    if (!kind) {
        failure = {OpenProblem::kBadSetting,
                   "no input named '" + name + "' (composite, svideo, rgb, ypbpr, rs170, rgb+s, ypbpr+s, current)"};
        return std::nullopt;
    }
    auto id = kvcapture::KindConfig(*kind, false, false);
    if (!id || kvGetSourceConfiguration(&*id, &chosen.record) != 0) {
        // The name was valid, so failing here is a refusal, not a bad setting.
        failure = {OpenProblem::kBoardRefused, "the library cannot make a " + name + " configuration"};
        return std::nullopt;
    }
    chosen.id = *id;
    return chosen;
}

// The rate the board's inputs run at: 525-line video at 30000/1001, 625-line at 25, digital
// sources at 30.
SourcePicture PictureOf(const ChosenConfig &chosen) {
    SourcePicture picture;
    // Non-positive sizes become 0, which fixate reads as no size of the source's own.
    picture.width = chosen.record.width > 0 ? chosen.record.width : 0;
    picture.height = chosen.record.height > 0 ? chosen.record.height : 0;
    // Only configType 1 with NTSC or PAL counts as analog; otherwise the rate fields stay as
    // SourcePicture sets them.
    const bool analog =
        chosen.record.configType == 1 && (chosen.record.videoStandard == kNtsc || chosen.record.videoStandard == kPal);
    if (analog && chosen.record.videoStandard == kNtsc) picture.rateNumerator = 30000, picture.rateDenominator = 1001;
    if (analog && chosen.record.videoStandard == kPal) picture.rateNumerator = 25, picture.rateDenominator = 1;
    return picture;
}

}  // namespace

std::shared_ptr<OpenedBoard> OpenedBoard::Open(const BoardRequest &request, OpenFailure &failure) {
    const kvcapture::Model *model = kvcapture::FindModel(request.model);
    if (!model) {
        failure = {OpenProblem::kBadSetting, "no such model '" + request.model + "' (alder, birch, cedar, birchhd)"};
        return nullptr;
    }
    // Each non-empty string adds 1: with input and camera both set, the sum is 2 and the request
    // fails.
    if (!request.input.empty() + !request.config.empty() + !request.camera.empty() > 1) {
        failure = {OpenProblem::kBadSetting, "give one of input, config and camera"};
        return nullptr;
    }
    auto chosen = !request.config.empty()   ? ChooseByIdentifier(request.config, failure)
                  : !request.camera.empty() ? ChooseCamera(request.camera, failure)
                                            : ChooseInput(*model, request.input, failure);
    if (!chosen) return nullptr;
    KvHandle device = kvOpenDevice(model->type, request.index);
    if (!device) {
        failure = {OpenProblem::kBoardRefused,
                   "cannot open " + request.model + " board " + std::to_string(request.index)};
        return nullptr;
    }
    KvHandle source = kvSetDeviceInput(device, &chosen->id, 0, chosen->connector);
    if (!source) {
        // No OpenedBoard owns the device yet, so it is closed here; after construction the
        // destructor closes it.
        kvCloseDevice(device);
        failure = {OpenProblem::kBoardRefused, "the " + request.model + " board refuses that input"};
        return nullptr;
    }
    return std::shared_ptr<OpenedBoard>(new OpenedBoard(device, source, PictureOf(*chosen)));
}

OpenedBoard::~OpenedBoard() { kvCloseDevice(device_); }

}  // namespace korvo::gst
