#include "boards.h"

#include <cstdio>

namespace kvcapture {

std::span<const Model> Models() {
    static const Model models[] = {
        {"alder", &KVDEVICE_ALDER, true},
        {"birch", &KVDEVICE_BIRCH, false},
        {"cedar", &KVDEVICE_CEDAR, true},
        {"birchhd", &KVDEVICE_BIRCHHD, false},
    };
    return models;
}

std::optional<BoardChoice> ReadBoardChoice(const Options &options) {
    if (!options.Has("--model")) {
        std::fprintf(stderr, "kvcapture: --model is required\n");
        return std::nullopt;
    }
    BoardChoice choice;
    for (const Model &model : Models())
        if (options.Value("--model") == model.name) choice.model = &model;
    if (!choice.model) {
        std::fprintf(stderr, "kvcapture: no such model '%s' (alder, birch, cedar, birchhd)\n",
                     options.Value("--model").c_str());
        return std::nullopt;
    }
    long long index = 0;
    if (!options.ReadNumber("--index", 0, 127, index)) return std::nullopt;
    choice.index = int(index);
    return choice;
}

std::optional<BoardChoice> ParseBoardArguments(const Arguments &arguments) {
    auto options = Options::Parse(arguments, {{"--model", true}, {"--index", true}});
    return options ? ReadBoardChoice(*options) : std::nullopt;
}

std::optional<uint32_t> BoardVariant(const BoardChoice &board) {
    KvHardwareInfo info{};
    info.size = KV_HARDWARE_INFO_SIZE;
    if (kvQueryHardwareInfo(board.model->type, board.index, &info) != 0) {
        std::fprintf(stderr, "kvcapture: no %s board with index %d\n", board.model->name, board.index);
        return std::nullopt;
    }
    return info.boardVariant;
}

OpenBoard::OpenBoard(const BoardChoice &board) : handle_(kvOpenDevice(board.model->type, board.index)) {
    if (!handle_) std::fprintf(stderr, "kvcapture: cannot open %s board %d\n", board.model->name, board.index);
}

OpenBoard::~OpenBoard() {
    if (handle_) kvCloseDevice(handle_);
}

}  // namespace kvcapture
