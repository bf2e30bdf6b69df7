#include "boards.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace kvcapture {

std::optional<BoardChoice> ReadBoardChoice(const Options &options) {
    if (!options.Has("--model")) {
        std::fprintf(stderr, "kvcapture: --model is required\n");
        return std::nullopt;
    }
    BoardChoice choice;
    choice.model = FindModel(options.Value("--model"));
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

namespace {

// An open waits without limit while another process opens or closes the same board, also
// one stopped on the way (Ctrl-Z). Waiting on is right, but the user should know what for:
// an open still going after two seconds says so, once. A working board opens in a
// fraction of that; one that takes longer is nearly always held by another process.
class OpenWaitNotice {
public:
    explicit OpenWaitNotice(const BoardChoice &board)
        : thread_([this, board] {
              std::unique_lock lock(mutex_);
              if (!cv_.wait_for(lock, std::chrono::seconds(2), [this] { return opened_; }))
                  std::fprintf(stderr, "kvcapture: waiting for another process that holds %s board %d\n",
                               board.model->name, board.index);
          }) {}
    ~OpenWaitNotice() {
        {
            std::lock_guard lock(mutex_);
            opened_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool opened_ = false;
    std::thread thread_;  // last: it uses the members above
};

KvHandle OpenWithNotice(const BoardChoice &board) {
    OpenWaitNotice notice(board);
    return kvOpenDevice(board.model->type, board.index);
}

}  // namespace

OpenBoard::OpenBoard(const BoardChoice &board) : handle_(OpenWithNotice(board)) {
    if (!handle_) std::fprintf(stderr, "kvcapture: cannot open %s board %d\n", board.model->name, board.index);
}

OpenBoard::~OpenBoard() {
    if (handle_) kvCloseDevice(handle_);
}

}  // namespace kvcapture
