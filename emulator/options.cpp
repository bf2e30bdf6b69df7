/*
 * Parses the command line into Options. Each argument is either --name=value or --name followed by
 * its value, and each option's parser checks its own ranges and throws UsageError on the first
 * fault. CheckConsistency runs after every argument has been read, so rules that link several
 * options do not depend on the order the options were given in.
 */
#include "options.h"

#include <korvo_base/numbers.h>
#include <korvo_wire/dsp_space.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace korvo::emulator {
namespace {

constexpr uint32_t kPageSize = 4096;
// Caps the length of each common buffer at 256 MiB.
constexpr uint32_t kMaxBufferLength = 256u << 20;
constexpr size_t kMaxCommonBuffers = 64;
constexpr double kMostFps = 10000;

// Keeps empty parts: "a,,b" gives "a", "" and "b", and an empty text gives one empty part, which
// SplitPair then refuses; when no separator is left, substr stops at the end of the text.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// "left<separator>right", both non-empty.
std::pair<std::string_view, std::string_view> SplitPair(std::string_view text, char separator,
                                                        const std::string &what) {
    size_t at = text.find(separator);
    // The split is at the first separator, so "1:2:3" gives "1" and "2:3"; a missing separator, an
    // empty left side or an empty right side is refused.
    if (at == std::string_view::npos || at == 0 || at + 1 == text.size())
        throw UsageError("malformed " + what + " '" + std::string(text) + "'");
    return {text.substr(0, at), text.substr(at + 1)};
}

uint64_t Number(std::string_view text, uint64_t maximum, const std::string &what) {
    std::optional<uint64_t> value = base::ParseNumber(text, 0, maximum);
    // Text that does not parse, or a value above maximum, is a usage error naming the allowed
    // range.
    if (!value) throw UsageError("bad " + what + " '" + std::string(text) + "' (0 to " + std::to_string(maximum) + ")");
    return *value;
}

std::vector<BoardSpec> ParseBoards(std::string_view list) {
    std::vector<BoardSpec> boards;
    for (std::string_view item : Split(list, ',')) {
        auto [name, variant] = SplitPair(item, ':', "board (want KIND:VARIANT)");
        std::optional<BoardKind> kind = FindBoardKind(name);
        if (!kind)
            throw UsageError("unknown board kind '" + std::string(name) + "' (known: " + std::string(BoardKindNames()) +
                             ")");
        // The variant is limited to 0xFFFF, so the cast to 16 bits loses nothing.
        boards.push_back({*kind, static_cast<uint16_t>(Number(variant, 0xFFFF, "variant"))});
    }
    // The count is checked only once every entry has been parsed.
    if (boards.size() > kMaxBoards) throw UsageError("at most " + std::to_string(kMaxBoards) + " boards");
    return boards;
}

EepromOverride ParseEeprom(std::string_view text) {
    auto [board, assignment] = SplitPair(text, ':', "--eeprom (want BOARD:WORD=VALUE)");
    auto [word, value] = SplitPair(assignment, '=', "--eeprom (want BOARD:WORD=VALUE)");
    // Here the board number is only bounded by kMaxBoards; whether that board exists is checked in
    // CheckConsistency, since --boards may come after --eeprom.
    return {static_cast<unsigned>(Number(board, kMaxBoards - 1, "board number")),
            static_cast<uint32_t>(Number(word, wire::eeprom::kWordCount - 1, "EEPROM word")),
            static_cast<uint16_t>(Number(value, 0xFFFF, "EEPROM value"))};
}

std::vector<BufferSpec> ParseBuffers(std::string_view list) {
    std::vector<BufferSpec> buffers;
    for (std::string_view item : Split(list, ',')) {
        auto [physical, length] = SplitPair(item, ':', "common buffer (want PHYS:LEN)");
        BufferSpec buffer{static_cast<uint32_t>(Number(physical, 0xFFFFFFFF, "bus address")),
                          static_cast<uint32_t>(Number(length, kMaxBufferLength, "buffer length"))};
        // Both address and length must be whole 4096-byte pages: 0x100000:0x2000 passes, while
        // 0x100800:0x2000 is refused.
        if (buffer.physical % kPageSize != 0 || buffer.length == 0 || buffer.length % kPageSize != 0)
            throw UsageError("common buffer '" + std::string(item) + "' is not whole 4096-byte pages");
        // 0xFFFFF000:0x2000 ends at 0x100001000, past 4 GiB, and is refused; 64-bit arithmetic
        // keeps the sum from wrapping.
        if (uint64_t{buffer.physical} + buffer.length > (1ull << 32))
            throw UsageError("common buffer '" + std::string(item) + "' goes beyond 4 GiB");
        buffers.push_back(buffer);
    }
    if (buffers.size() > kMaxCommonBuffers)
        throw UsageError("at most " + std::to_string(kMaxCommonBuffers) + " common buffers");
    // The overlap check runs on a sorted copy because the returned list keeps the given order;
    // buffers that only touch pass, since 0x1000:0x1000 ends exactly where 0x2000 starts.
    std::vector<BufferSpec> sorted = buffers;
    std::ranges::sort(sorted, {}, &BufferSpec::physical);
    for (size_t i = 1; i < sorted.size(); ++i)
        if (uint64_t{sorted[i - 1].physical} + sorted[i - 1].length > sorted[i].physical)
            throw UsageError("common buffers overlap");
    return buffers;
}

void CheckConsistency(const Options &options) {
    // With --help none of the other rules apply, so --help alone is enough.
    if (options.help) return;
    if (options.boards.empty()) throw UsageError("--boards is required");
    // Every --eeprom override must name one of the listed boards.
    for (const EepromOverride &entry : options.eeprom)
        if (entry.board >= options.boards.size())
            throw UsageError("--eeprom names board " + std::to_string(entry.board) + " but there are " +
                             std::to_string(options.boards.size()) + " boards");
    // A daemon's standard error leaves the terminal for /dev/null.
    if (options.daemon && options.logGuestErrors)
        throw UsageError("--log guest-errors needs the foreground, not --daemon");
    // A filter always maps the windows and reports no buffer list.
    if (options.kernelStreaming) {
        // Kernel streaming is checked by itself, so ks32 refuses these options even though its
        // generation is 32.
        if (options.noMap) throw UsageError("--no-map needs --driver 32");
        if (options.noBufferCount) throw UsageError("--no-buffer-count needs --driver 32");
        if (!options.commonBuffers.empty()) throw UsageError("--common-buffers needs --driver 32");
    }
    if (options.driver == DriverGeneration::k64) {
        if (options.noMap) throw UsageError("--no-map needs --driver 32");
        if (options.noBufferCount) throw UsageError("--no-buffer-count needs --driver 32");
        if (!options.commonBuffers.empty()) throw UsageError("--common-buffers needs --driver 32");
    }
}

}  // namespace

Options ParseOptions(std::span<const std::string_view> arguments) {
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::optional<std::string_view> inlineValue;
        // Only arguments that start with -- are split at '=', so "-h=x" stays whole and is then an
        // unknown argument.
        if (size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
            inlineValue = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        // Without an inline value the next argument is taken whatever it is, so "--fps --daemon"
        // reads "--daemon" as the rate and fails.
        auto value = [&]() -> std::string_view {
            if (inlineValue) return *inlineValue;
            if (i + 1 == arguments.size()) throw UsageError(std::string(argument) + " needs a value");
            return arguments[++i];
        };
        // A flag given a value, such as "--daemon=1", is refused.
        auto flag = [&](bool &target) {
            if (inlineValue) throw UsageError(std::string(argument) + " takes no value");
            target = true;
        };

        if (argument == "--boards") {
            // A repeated --boards replaces the earlier list, while --eeprom adds to its list.
            options.boards = ParseBoards(value());
        } else if (argument == "--driver") {
            std::string_view given = value(), generation = given;
            // Each --driver sets kernelStreaming afresh and parses what follows the ks prefix:
            // "ks32" gives kernel streaming with k32.
            options.kernelStreaming = generation.starts_with("ks");
            if (options.kernelStreaming) generation.remove_prefix(2);
            if (generation == "64")
                options.driver = DriverGeneration::k64;
            else if (generation == "32")
                options.driver = DriverGeneration::k32;
            else
                throw UsageError("--driver is 64, 32, ks64 or ks32, not '" + std::string(given) + "'");
        } else if (argument == "--eeprom") {
            options.eeprom.push_back(ParseEeprom(value()));
        } else if (argument == "--common-buffers") {
            options.commonBuffers = ParseBuffers(value());
        } else if (argument == "--fps") {
            std::string text(value());
            char *end = nullptr;
            double fps = std::strtod(text.c_str(), &end);
            // Refuses empty text, trailing characters ("30000/1001" stops at '/') and any rate
            // outside (0, 10000]; the negated comparison refuses NaN as well.
            if (text.empty() || *end != '\0' || !(fps > 0 && fps <= kMostFps))
                throw UsageError("bad --fps '" + text + "' (a rate above 0, at most " + std::to_string(int(kMostFps)) +
                                 ")");
            options.fps = fps;
        } else if (argument == "--log") {
            std::string_view topic = value();
            if (topic != "guest-errors") throw UsageError("--log takes guest-errors, not '" + std::string(topic) + "'");
            options.logGuestErrors = true;
        } else if (argument == "--daemon") {
            flag(options.daemon);
        } else if (argument == "--no-map") {
            flag(options.noMap);
        } else if (argument == "--legacy-triggers") {
            flag(options.legacyTriggers);
        } else if (argument == "--no-buffer-count") {
            flag(options.noBufferCount);
        } else if (argument == "--no-dsp-adjust") {
            flag(options.noDspAdjust);
        } else if (argument == "--help" || argument == "-h") {
            flag(options.help);
        } else {
            // The message quotes the argument as given, inline value included.
            throw UsageError("unknown argument '" + std::string(arguments[i]) + "'");
        }
    }
    // Run after the loop, so these rules see every option whatever its position.
    CheckConsistency(options);
    return options;
}

// The text lists the board kinds and the runtime directory rules; this parser does not check
// either of them.
std::string_view UsageText() {
    return "usage: korvo-emulator --boards KIND:VARIANT[,...] [options]\n"
           "       korvo-emulator ctl COMMAND [ARGS...]\n"
           "\n"
           "Plays the kernel driver and the boards for the Korvo library. Boards are\n"
           "numbered 0, 1, 2, ... in the order given; KIND is alder, birch, cedar or birchhd.\n"
           "Endpoints live in $KORVO_RUNTIME_DIR, else $XDG_RUNTIME_DIR/korvo, else\n"
           "/tmp/korvo-<uid>: a directory of your own that nobody else can write into\n"
           "(made 0700 when missing; any other is refused).\n"
           "\n"
           "options:\n"
           "  --daemon                 detach once ready\n"
           "  --driver 64|32|ks64|ks32 driver generation to play (default 64); ks64 and ks32 play\n"
           "                           it as a kernel-streaming capture filter per board\n"
           "  --no-map                 32-bit driver: refuse the window mapping\n"
           "  --eeprom BOARD:WORD=VAL  set an EEPROM word (repeatable)\n"
           "  --common-buffers PHYS:LEN[,...]\n"
           "                           32-bit driver: the common buffers it reports, in order\n"
           "  --no-buffer-count        32-bit driver: no GET_BUFFER_COUNT request\n"
           "  --fps F                  frames per second of every board (default: each input's\n"
           "                           standard, 30000/1001 for 525 lines, 25 for 625, 30 digital)\n"
           "  --no-dsp-adjust          the DSP program refuses CMD_SET_ADJUSTMENT and\n"
           "                           CMD_GET_ADJUSTMENT (the host then sets the Cedar's decoders)\n"
           "  --log guest-errors       say on standard error why each refused driver request was\n"
           "                           refused: the device, the request, the error code, the reason;\n"
           "                           and why a board's program refused a command\n"
           "  --legacy-triggers        the DSP programs leave the trigger lines to the host: they\n"
           "                           answer the trigger commands with 1, and the host drives\n"
           "                           the trigger logic (peripheral buses 3 and 4) and relays\n"
           "  --help                   this text\n"
           "\n"
           "ctl commands: boards, pci BOARD, pci-requests, eeprom BOARD WORD, interrupt BOARD,\n"
           "  stats BOARD, frame-times BOARD (when each recent frame was reported, monotonic ns),\n"
           "  fault BOARD dsp-dead|command-hang|fpga-fail|clear,\n"
           "  event BOARD CODE [WORDS...],\n"
           "  signal BOARD INPUT off|on (INPUT: the Cedar's channel, the Alder's connector, else 0),\n"
           "  trigger BOARD LINE 0|1 (an input's level), trigger BOARD LINE pulse HZ (a square wave\n"
           "  of HZ rising edges a second until the next level), triggers BOARD (every line),\n"
           "  serial BOARD (the serial line, and what the camera behind it last received),\n"
           "  sync BOARD DEVICE on|off (a Birch HD's sync device 0 or 1),\n"
           "  pipes BOARD (each slot holding a pipe or its parameters: slot, code, source, payload)\n";
}

}  // namespace korvo::emulator
