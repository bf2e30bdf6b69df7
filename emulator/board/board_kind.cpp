#include "board/board_kind.h"

#include <array>
#include <string>

namespace korvo::emulator {
namespace {

constexpr std::array kKinds{
    BoardKind{"alder", 1},
    BoardKind{"birch", 2},
    BoardKind{"cedar", 3},
    BoardKind{"birchhd", 4},
};

}  // namespace

std::optional<BoardKind> FindBoardKind(std::string_view name) {
    for (const BoardKind &kind : kKinds)
        if (kind.name == name) return kind;
    return std::nullopt;
}

std::string BoardKindNames() {
    std::string names;
    for (const BoardKind &kind : kKinds) names += (names.empty() ? "" : ", ") + std::string(kind.name);
    return names;
}

}  // namespace korvo::emulator
