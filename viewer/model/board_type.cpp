// Board types and class names, looked up by class identifier in one table.
#include "board_type.h"

#include "identifiers.h"

namespace korvo::viewer {
namespace {

// One row per known class: its identifier, its board type, and its name string with that string's
// resource number.
struct BoardClass {
    const GUID *classIdentifier;
    BoardType type;
    ResourceString name;
};

const BoardClass kBoardClasses[] = {
    {&KVDEVICE_ALDER, BoardType::kAlder, {129, u"Alder"}},
    {&KVDEVICE_BIRCH, BoardType::kBirch, {130, u"Birch"}},
    {&KVDEVICE_CEDAR, BoardType::kCedar, {131, u"Cedar"}},
};

// A linear search with SameIdentifier; the first matching row wins, and null means no row matched.
const BoardClass *FindClass(const GUID &classIdentifier) {
    for (const BoardClass &board : kBoardClasses)
        if (SameIdentifier(*board.classIdentifier, classIdentifier)) return &board;
    return nullptr;
}

}  // namespace

BoardType BoardTypeOf(const GUID &classIdentifier) {
    const BoardClass *board = FindClass(classIdentifier);
    return board ? board->type : BoardType::kAlder;
}

// The pointer is into the static table, so it stays valid for the whole run.
const ResourceString *ClassName(const GUID &classIdentifier) {
    const BoardClass *board = FindClass(classIdentifier);
    return board ? &board->name : nullptr;
}

}  // namespace korvo::viewer
