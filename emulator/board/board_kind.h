// The board models the emulator can play, by the names of the model table, and their EEPROM
// model codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvo::emulator {

struct BoardKind {
    std::string_view name;
    uint16_t modelCode;
};

std::optional<BoardKind> FindBoardKind(std::string_view name);

// "alder, birch, cedar, birchhd", for messages.
std::string BoardKindNames();

}  // namespace korvo::emulator
