/*
 * Parses a control line into a command name and whitespace-separated words, looks the name up in a
 * fixed table, checks the word count and calls that entry's function, which formats its answer one
 * item per line. The argument helpers turn a bad number or board number into a ControlError that
 * names the accepted range.
 */
#include "control_commands.h"

#include "numbers.h"
#include "pci_space.h"

#include <korvo_wire/dsp_space.h>

#include <array>
#include <cstdio>
#include <span>
#include <sstream>
#include <vector>

namespace korvo::emulator {
namespace {

using Arguments = std::span<const std::string>;

// One row of the dispatch table. The argument count must match exactly, and the usage text is
// appended to the name in the usage error.
struct ControlCommand {
    std::string_view name;
    std::string_view usage;  // the arguments, for messages
    size_t argumentCount;
    std::string (*run)(Machine &, Arguments);
};

std::string Hex(uint32_t value, int digits) {
    std::array<char, 16> text{};
    // The width is passed to the format, e.g. Hex(0x1A, 4) gives "0x001a"; 16 characters hold
    // "0x", eight digits and the terminator.
    std::snprintf(text.data(), text.size(), "0x%0*x", digits, value);
    return text.data();
}

uint64_t NumberArgument(const std::string &text, uint64_t maximum, std::string_view what) {
    std::optional<uint64_t> value = ParseNumber(text, maximum);
    if (!value)
        throw ControlError("bad " + std::string(what) + " '" + text + "' (0 to " + std::to_string(maximum) + ")");
    return *value;
}

Board &BoardArgument(Machine &machine, const std::string &text) {
    // Checked first: with no boards, BoardCount() - 1 would not be a usable maximum for the range
    // check.
    if (machine.BoardCount() == 0) throw ControlError("no boards");
    return machine.BoardAt(NumberArgument(text, machine.BoardCount() - 1, "board number"));
}

std::string Boards(Machine &machine, Arguments) {
    std::string lines;
    for (size_t number = 0; number < machine.BoardCount(); ++number) {
        const BoardSpec &spec = machine.BoardAt(number).Spec();
        // One line per board: its number, its kind's name and its variant, e.g. "0 <name> 4".
        lines += std::to_string(number) + " " + std::string(spec.kind.name) + " " + std::to_string(spec.variant) + "\n";
    }
    return lines;
}

std::string Pci(Machine &machine, Arguments arguments) {
    Board &board = BoardArgument(machine, arguments[0]);
    std::optional<uint32_t> value =
        machine.Pci().Read(PciSpace::BridgeOf(board.Number()), wire::kBridgeDeviceControlRegister);
    // A read that gives no value is shown as 0xFFFFFFFF.
    return Hex(value.value_or(0xFFFFFFFF), 8) + "\n";
}

std::string EepromWord(Machine &machine, Arguments arguments) {
    Board &board = BoardArgument(machine, arguments[0]);
    // The word index is accepted from 0 to kWordCount - 1 and the word is printed as four hex
    // digits.
    auto word = static_cast<uint32_t>(NumberArgument(arguments[1], wire::eeprom::kWordCount - 1, "EEPROM word"));
    return Hex(board.EepromWord(word), 4) + "\n";
}

std::string Interrupt(Machine &machine, Arguments arguments) {
    Board &board = BoardArgument(machine, arguments[0]);
    // Prints the count that SignalAll returns for the board's events.
    return std::to_string(board.Events().SignalAll()) + "\n";
}

constexpr std::array kCommands{
    ControlCommand{"boards", "", 0, Boards},
    ControlCommand{"pci", "BOARD", 1, Pci},
    ControlCommand{"eeprom", "BOARD WORD", 2, EepromWord},
    ControlCommand{"interrupt", "BOARD", 1, Interrupt},
};

std::string CommandNames() {
    std::string names;
    // Lists the table's names in order, separated by ", ", for the unknown-command message.
    for (const ControlCommand &command : kCommands) names += (names.empty() ? "" : ", ") + std::string(command.name);
    return names;
}

}  // namespace

std::string RunControlCommand(Machine &machine, std::string_view line) {
    std::istringstream stream{std::string(line)};
    std::string name;
    // An empty or blank line leaves the name empty; it matches no entry and ends in the
    // unknown-command error.
    stream >> name;
    std::vector<std::string> arguments;
    for (std::string word; stream >> word;) arguments.push_back(word);

    for (const ControlCommand &command : kCommands) {
        if (command.name != name) continue;
        if (arguments.size() != command.argumentCount)
            throw ControlError("usage: " + std::string(command.name) +
                               (command.usage.empty() ? "" : " " + std::string(command.usage)));
        // The run functions index their arguments by position, which is sound only because of the
        // exact count check above.
        return command.run(machine, arguments);
    }
    throw ControlError("unknown command '" + name + "' (commands: " + CommandNames() + ")");
}

}  // namespace korvo::emulator
