// The board a command names with --model NAME [--index N] (the model names are in
// board_names.h), and the board opened.
#pragma once

#include "board_names.h"
#include "options.h"

#include <korvo/korvo.h>

#include <optional>
#include <span>
#include <string>

namespace kvcapture {

struct BoardChoice {
    const Model *model = nullptr;
    int index = 0;
};

// Nothing (and says why) when --model is missing or unknown, or the index is bad.
std::optional<BoardChoice> ReadBoardChoice(const Options &options);

// For commands that take nothing but the board's --model and --index.
std::optional<BoardChoice> ParseBoardArguments(const Arguments &arguments);

// The board's variant, or nothing (and says so) when there is no such board.
std::optional<uint32_t> BoardVariant(const BoardChoice &board);

// An open board, closed when this goes.
class OpenBoard {
public:
    // Says why on standard error when the board cannot be opened; then !IsOpen().
    explicit OpenBoard(const BoardChoice &board);
    OpenBoard(const OpenBoard &) = delete;
    OpenBoard &operator=(const OpenBoard &) = delete;
    ~OpenBoard();

    bool IsOpen() const { return handle_ != 0; }
    KvHandle Handle() const { return handle_; }

private:
    KvHandle handle_ = 0;
};

}  // namespace kvcapture
