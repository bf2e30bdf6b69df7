#include "commands.h"

#include "text.h"

#include <korvo/korvo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace kvcapture {
namespace {

struct Model {
    const char *name;
    const GUID *type;
};
const Model kModels[] = {
    {"alder", &KVDEVICE_ALDER},
    {"birch", &KVDEVICE_BIRCH},
    {"cedar", &KVDEVICE_CEDAR},
    {"birchhd", &KVDEVICE_BIRCHHD},
};

const Model *FindModel(const std::string &name) {
    for (const Model &model : kModels)
        if (name == model.name) return &model;
    return nullptr;
}

std::optional<int> ParseIndex(const std::string &text) {
    char *end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || value < 0 || value > 127) return std::nullopt;
    return int(value);
}

// --model NAME --index N, as most sub-commands take them.
struct BoardChoice {
    const Model *model = nullptr;
    int index = 0;
};

std::optional<BoardChoice> ParseBoardChoice(const Arguments &arguments) {
    BoardChoice choice;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &option = arguments[i];
        if (i + 1 >= arguments.size()) {
            std::fprintf(stderr, "kvcapture: %s needs a value\n", option.c_str());
            return std::nullopt;
        }
        const std::string &value = arguments[++i];
        if (option == "--model") {
            choice.model = FindModel(value);
            if (!choice.model) {
                std::fprintf(stderr, "kvcapture: no such model '%s' (alder, birch, cedar, birchhd)\n", value.c_str());
                return std::nullopt;
            }
        } else if (option == "--index") {
            auto index = ParseIndex(value);
            if (!index) {
                std::fprintf(stderr, "kvcapture: bad board index '%s'\n", value.c_str());
                return std::nullopt;
            }
            choice.index = *index;
        } else {
            std::fprintf(stderr, "kvcapture: unknown option '%s'\n", option.c_str());
            return std::nullopt;
        }
    }
    if (!choice.model) {
        std::fprintf(stderr, "kvcapture: --model is required\n");
        return std::nullopt;
    }
    return choice;
}

int List(const Arguments &arguments) {
    if (!arguments.empty()) {
        std::fprintf(stderr, "kvcapture: list takes no arguments\n");
        return 2;
    }
    int cursor = 0;
    KvDeviceRecord record{};
    int position = 0;
    while (kvEnumDevices(&cursor, &record) == 0) {
        std::printf("%-8s %-9s boards=%u\n", kModels[position].name, ToUtf8(record.name).c_str(), record.boardCount);
        ++position;
    }
    return 0;
}

int Info(const Arguments &arguments) {
    auto choice = ParseBoardChoice(arguments);
    if (!choice) return 2;
    KvHardwareInfo info{};
    if (kvQueryHardwareInfo(choice->model->type, choice->index, &info) != 0) {
        std::fprintf(stderr, "kvcapture: no %s board with index %d\n", choice->model->name, choice->index);
        return 1;
    }
    std::printf("model=%s\nmodel_code=%u\nvariant=%u\nserial=0x%08x\nrevision=%u\n", ToUtf8(info.modelName).c_str(),
                info.modelCode, info.boardVariant, info.serialNumber, info.revision);
    return 0;
}

int Status(const Arguments &arguments) {
    auto choice = ParseBoardChoice(arguments);
    if (!choice) return 2;
    KvHandle device = kvOpenDevice(choice->model->type, choice->index);
    if (!device) {
        std::fprintf(stderr, "kvcapture: cannot open %s board %d\n", choice->model->name, choice->index);
        return 1;
    }
    uint32_t video = 0;
    int result = kvGetVideoStatus(device, &video);
    if (result == 0) std::printf("open=1\nvideo_status=0x%08x\n", video);
    else std::fprintf(stderr, "kvcapture: the board does not answer\n");
    kvCloseDevice(device);
    return result == 0 ? 0 : 1;
}

}  // namespace

const std::vector<Command> &Commands() {
    static const std::vector<Command> commands = {
        {"list", "one line per board model with its board count", "kvcapture list", List},
        {"info", "hardware information of one board", "kvcapture info --model MODEL [--index N]", Info},
        {"status", "open one board and show its video status", "kvcapture status --model MODEL [--index N]", Status},
    };
    return commands;
}

}  // namespace kvcapture
