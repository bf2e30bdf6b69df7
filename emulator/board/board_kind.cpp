/*
 * Looks board kinds up in the wire model table by key, and joins all the keys into a list for
 * messages.
 */
#include "board/board_kind.h"

#include <korvo_wire/models.h>

#include <string>

namespace korvo::emulator {

std::optional<BoardKind> FindBoardKind(std::string_view name) {
    for (const wire::ModelFacts &model : wire::kModels)
        if (model.key == name) return BoardKind{model.key, model.code};
    return std::nullopt;
}

std::string BoardKindNames() {
    std::string names;
    // The separator goes only between names, so a table with one model yields just its key.
    for (const wire::ModelFacts &model : wire::kModels) names += (names.empty() ? "" : ", ") + std::string(model.key);
    return names;
}

}  // namespace korvo::emulator
