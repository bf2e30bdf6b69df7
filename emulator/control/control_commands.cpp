/*
 * Parses and runs the emulator's text control commands. The first word of a line picks an entry of
 * a fixed table, which also sets how many further words it takes. The entry's function reads or
 * changes the machine and returns the text to print. Arguments go through NumberArgument and
 * BoardArgument, and every refusal, from a bad word to a state the board will not take, is thrown
 * as ControlError rather than returned.
 */
#include "control/control_commands.h"

#include "base/hex.h"
#include "bus/pci_space.h"

#include <korvo_base/numbers.h>
#include <korvo_wire/dsp_space.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <span>
#include <sstream>
#include <vector>

namespace korvo::emulator {
namespace {

using Arguments = std::span<const std::string>;

// The counts are checked before `run` is called, so a run may index its first leastArguments words
// without checks.
struct ControlCommand {
    std::string_view name;
    std::string_view usage;  // the arguments, for messages
    size_t leastArguments;
    size_t mostArguments;
    std::string (*run)(Machine &, Arguments);
};

// Text that ParseNumber does not accept within 0 to `maximum` raises ControlError naming what was
// wanted and the range.
uint64_t NumberArgument(const std::string &text, uint64_t maximum, std::string_view what) {
    std::optional<uint64_t> value = base::ParseNumber(text, 0, maximum);
    if (!value)
        throw ControlError("bad " + std::string(what) + " '" + text + "' (0 to " + std::to_string(maximum) + ")");
    return *value;
}

Board &BoardArgument(Machine &machine, const std::string &text) {
    // Checked first because with no boards BoardCount() - 1 would wrap to the largest size_t; with
    // 3 boards, numbers 0 to 2 are accepted.
    if (machine.BoardCount() == 0) throw ControlError("no boards");
    return machine.BoardAt(NumberArgument(text, machine.BoardCount() - 1, "board number"));
}

// One line per board: number, kind name and variant.
std::string Boards(Machine &machine, Arguments) {
    std::string lines;
    for (size_t number = 0; number < machine.BoardCount(); ++number) {
        const BoardSpec &spec = machine.BoardAt(number).Spec();
        lines += std::to_string(number) + " " + std::string(spec.kind.name) + " " + std::to_string(spec.variant) + "\n";
    }
    return lines;
}

std::string Pci(Machine &machine, Arguments arguments) {
    Board &board = BoardArgument(machine, arguments[0]);
    // Peek rather than Read, so this look is not counted among host accesses; a refused address
    // prints as 0xFFFFFFFF through Hex.
    std::optional<uint32_t> value =
        machine.Pci().Peek(PciSpace::BridgeOf(board.Number()), wire::kBridgeDeviceControlRegister);
    return Hex(value.value_or(0xFFFFFFFF), 8) + "\n";
}

std::string PciRequests(Machine &machine, Arguments) { return std::to_string(machine.Pci().HostAccesses()) + "\n"; }

std::string EepromWord(Machine &machine, Arguments arguments) {
    Board &board = BoardArgument(machine, arguments[0]);
    auto word = static_cast<uint32_t>(NumberArgument(arguments[1], wire::eeprom::kWordCount - 1, "EEPROM word"));
    return Hex(board.EepromWord(word), 4) + "\n";
}

std::string Interrupt(Machine &machine, Arguments arguments) {
    Board &board = BoardArgument(machine, arguments[0]);
    return std::to_string(board.Events().SignalAll()) + "\n";
}

std::string Stats(Machine &machine, Arguments arguments) {
    // The stats are copied into a local once, so every line comes from the same call.
    DspStats stats = BoardArgument(machine, arguments[0]).Processor().Stats();
    std::ostringstream lines;
    lines << "program_loads=" << stats.programLoads << "\n"
          << "starts=" << stats.starts << "\n"
          << "running=" << (stats.running ? 1 : 0) << "\n"
          << "commands=" << stats.commands << "\n"
          << "events=" << stats.events << "\n"
          << "fpga_programs=" << stats.fpgaPrograms << "\n"
          << "set_time=" << stats.timeSettings << "\n"
          << "input_selections=" << stats.inputSelections << "\n"
          << "input_code=" << stats.lastInputCode << "\n"
          << "input_channel=" << stats.lastChannel << "\n"
          << "frames=" << stats.frames << "\n"
          << "drops=" << stats.drops << "\n"
          << "audio_blocks=" << stats.audioBlocks << "\n"
          << "audio_drops=" << stats.audioDrops << "\n";
    return lines.str();
}

// One line per recent frame, oldest first: when the board reported it, on the monotonic clock.
std::string FrameTimes(Machine &machine, Arguments arguments) {
    std::ostringstream lines;
    for (const FrameTime &frame : BoardArgument(machine, arguments[0]).Processor().FrameTimes()) {
        // Whole nanoseconds since the clock's epoch; only differences between lines carry meaning.
        auto nanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(frame.reported.time_since_epoch()).count();
        lines << "surface=" << Hex(frame.surfaceId, 8) << " frame=" << frame.frameNumber
              << " reported_ns=" << nanoseconds << "\n";
    }
    return lines.str();
}

std::string Fault(Machine &machine, Arguments arguments) {
    Dsp &dsp = BoardArgument(machine, arguments[0]).Processor();
    const std::string &name = arguments[1];
    // An unknown name lists the accepted ones in the error.
    if (name == "dsp-dead")
        dsp.SetFault(DspFault::kDead);
    else if (name == "command-hang")
        dsp.SetFault(DspFault::kCommandHang);
    else if (name == "fpga-fail")
        dsp.SetFault(DspFault::kFpgaFails);
    else if (name == "clear")
        dsp.ClearFaults();
    else
        throw ControlError("unknown fault '" + name + "' (faults: dsp-dead, command-hang, fpga-fail, clear)");
    return {};
}

std::string Event(Machine &machine, Arguments arguments) {
    Board &board = BoardArgument(machine, arguments[0]);
    auto code = static_cast<uint32_t>(NumberArgument(arguments[1], UINT32_MAX, "event code"));
    std::vector<uint32_t> words;
    // Payload words start at the third argument; the table caps them at
    // EventMailbox::kPayloadWords.
    for (const std::string &word : arguments.subspan(2))
        words.push_back(static_cast<uint32_t>(NumberArgument(word, UINT32_MAX, "payload word")));
    PostResult result = board.Processor().PostEvent(code, words);
    // Both refusals of PostEvent become errors; any other result prints nothing.
    if (result == PostResult::kNotRunning) throw ControlError("board " + arguments[0] + ": no DSP program is running");
    if (result == PostResult::kQueueFull) throw ControlError("board " + arguments[0] + ": the event queue is full");
    return {};
}

std::string Signal(Machine &machine, Arguments arguments) {
    Board &board = BoardArgument(machine, arguments[0]);
    auto input = static_cast<uint32_t>(NumberArgument(arguments[1], Video::kMaxInputs - 1, "input"));
    const std::string &state = arguments[2];
    // Only the exact words on and off are accepted.
    if (state != "on" && state != "off") throw ControlError("signal is on or off, not '" + state + "'");
    board.Processor().SetSignal(input, state == "on");
    return {};
}

// BOARD DEVICE on|off: a Birch HD's sync device. Says "event posted" when the change reached
// a program that enabled the device.
std::string Sync(Machine &machine, Arguments arguments) {
    Board &board = BoardArgument(machine, arguments[0]);
    // The device number is bounded only by 32 bits here; SetSync answers with a refusal where it
    // takes none.
    auto device = static_cast<uint32_t>(NumberArgument(arguments[1], UINT32_MAX, "sync device"));
    const std::string &state = arguments[2];
    if (state != "on" && state != "off") throw ControlError("sync is on or off, not '" + state + "'");
    BirchHd::SyncChange change = board.Processor().SetSync(device, state == "on");
    if (change.refusal) throw ControlError("board " + arguments[0] + ": " + *change.refusal);
    // Without a refusal, prints only when SetSync reports the event posted.
    return change.posted ? "event posted\n" : "";
}

// BOARD LINE 0|1, or BOARD LINE pulse HZ. A level that changed the input answers when its
// event was posted, in nanoseconds of the machine's monotonic clock, so that a program can
// time the way from the edge to its trigger callback.
std::string Trigger(Machine &machine, Arguments arguments) {
    TriggerLines &lines = BoardArgument(machine, arguments[0]).Processor().Triggers();
    auto line = static_cast<uint32_t>(NumberArgument(arguments[1], UINT32_MAX, "trigger line"));
    const std::string &what = arguments[2];
    TriggerLines::Refusal refusal;
    std::optional<TriggerLines::EdgeTime> edge;
    // A pulse needs its rate as a fourth word and a level exactly three words; any other mix, such
    // as pulse without a rate, ends in the usage error.
    if (what == "pulse" && arguments.size() == 4) {
        const std::string &text = arguments[3];
        char *end = nullptr;
        double rate = std::strtod(text.c_str(), &end);
        // strtod must consume the whole word: 12.5 passes, while 12Hz or an empty word is refused.
        if (text.empty() || *end != '\0') throw ControlError("bad pulse rate '" + text + "'");
        refusal = lines.Pulse(line, rate);
    } else if ((what == "0" || what == "1") && arguments.size() == 3) {
        // Only Drive is given `edge`, so a pulse never prints an edge time.
        refusal = lines.Drive(line, what == "1", &edge);
    } else {
        throw ControlError("usage: trigger BOARD LINE 0|1|pulse HZ");
    }
    if (refusal) throw ControlError("board " + arguments[0] + ": " + *refusal);
    if (!edge) return {};
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(edge->time_since_epoch()).count();
    return "edge posted at " + std::to_string(nanoseconds) + " ns\n";
}

// One line per trigger line: "LINE level=L input=I forced=no|low|high", then " relay=on|off"
// on relay lines and " pulse=DELAY,WIDTH" on strobe lines that have one.
std::string Triggers(Machine &machine, Arguments arguments) {
    std::vector<TriggerLines::LineState> states = BoardArgument(machine, arguments[0]).Processor().Triggers().States();
    std::ostringstream lines;
    for (size_t line = 0; line < states.size(); ++line) {
        const TriggerLines::LineState &state = states[line];
        // Levels and inputs go through int so they print as numbers; forced is empty when free,
        // true for high, false for low.
        lines << line << " level=" << int(state.level) << " input=" << int(state.input) << " forced="
              << (!state.forced   ? "no"
                  : *state.forced ? "high"
                                  : "low");
        if (state.relay) lines << " relay=" << (*state.relay ? "on" : "off");
        if (state.pulse) lines << " pulse=" << state.pulse->delay << "," << state.pulse->width;
        lines << "\n";
    }
    return lines.str();
}

// Text as it came over the line, with bytes that are not printable as \xHH.
std::string Printable(const std::string &text) {
    std::string shown;
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        // The backslash is escaped too, so every \x in the output marks an escape; substr keeps
        // the two digits after the first two characters of Hex's text.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\')
            shown += c;
        else
            shown += "\\x" + Hex(byte, 2).substr(2);
    }
    return shown;
}

// "key=value" lines: the line's settings, then what the camera last received and its settings,
// or "camera=none" where nothing sits behind the port.
std::string Serial(Machine &machine, Arguments arguments) {
    SerialView view = BoardArgument(machine, arguments[0]).Processor().Serial();
    static constexpr char kParity[] = {'N', 'O', 'E'};
    std::ostringstream lines;
    // Parity indexes kParity as 0 N, 1 O, 2 E, so 9600 baud, 8 data bits, no parity and 1 stop bit
    // print as line=9600 8N1.
    lines << "line=" << view.line.baud << " " << view.line.dataBits << kParity[view.line.parity] << view.line.stopBits
          << "\n";
    // Camera lines need both the settings and the log; lacking either, only camera=none follows.
    if (!view.camera || !view.log) return lines.str() + "camera=none\n";
    const CameraLog &log = *view.log;
    const CameraSettings &camera = *view.camera;
    lines << "camera=KORVO CL-1000\n"
          << "last_command=" << Printable(log.lastCommand) << "\n"
          << "last_reply=" << Printable(log.lastReply) << "\n"
          << "partial=" << Printable(log.partial) << "\n"
          << "bytes_received=" << log.bytesReceived << "\n"
          << "commands=" << log.commands << "\n"
          << "exposure_us=" << camera.exposureMicroseconds << "\n"
          << "gain_percent=" << camera.gainPercent << "\n"
          << "test_pattern=" << (camera.testPattern ? 1 : 0) << "\n"
          << "mode=" << camera.mode << "\n"
          << "size=" << camera.width << "x" << camera.height << "\n";
    return lines.str();
}

// One line per slot that holds a pipe or its parameters, in slot order:
// "slot=N code=C source=0xSSSSSSSS params=<the 192-byte payload in lowercase hex>".
std::string Pipes(Machine &machine, Arguments arguments) {
    std::vector<PipeView> views = BoardArgument(machine, arguments[0]).Processor().Pipes();
    std::string lines;
    for (const PipeView &view : views) {
        lines += "slot=" + std::to_string(view.slot) + " code=" + std::to_string(view.code) +
                 " source=" + Hex(view.source, 8) + " params=";
        // Each payload byte as two hex digits, nothing between them.
        for (uint8_t byte : view.payload) lines += Hex(byte, 2).substr(2);
        lines += "\n";
    }
    return lines;
}

// Searched in order by RunControlCommand, which enforces each range of word counts; event allows a
// code plus up to kPayloadWords words.
constexpr std::array kCommands{
    ControlCommand{"boards", "", 0, 0, Boards},
    ControlCommand{"pci", "BOARD", 1, 1, Pci},
    ControlCommand{"pci-requests", "", 0, 0, PciRequests},
    ControlCommand{"eeprom", "BOARD WORD", 2, 2, EepromWord},
    ControlCommand{"interrupt", "BOARD", 1, 1, Interrupt},
    ControlCommand{"stats", "BOARD", 1, 1, Stats},
    ControlCommand{"frame-times", "BOARD", 1, 1, FrameTimes},
    ControlCommand{"fault", "BOARD dsp-dead|command-hang|fpga-fail|clear", 2, 2, Fault},
    ControlCommand{"signal", "BOARD INPUT off|on", 3, 3, Signal},
    ControlCommand{"event", "BOARD CODE [WORDS...]", 2, 2 + EventMailbox::kPayloadWords, Event},
    ControlCommand{"trigger", "BOARD LINE 0|1|pulse HZ", 3, 4, Trigger},
    ControlCommand{"triggers", "BOARD", 1, 1, Triggers},
    ControlCommand{"serial", "BOARD", 1, 1, Serial},
    ControlCommand{"sync", "BOARD DEVICE on|off", 3, 3, Sync},
    ControlCommand{"pipes", "BOARD", 1, 1, Pipes},
};

std::string CommandNames() {
    std::string names;
    // Comma-separated names in table order, for the unknown-command message.
    for (const ControlCommand &command : kCommands) names += (names.empty() ? "" : ", ") + std::string(command.name);
    return names;
}

}  // namespace

std::string RunControlCommand(Machine &machine, std::string_view line) {
    std::istringstream stream{std::string(line)};
    std::string name;
    // Words split on whitespace; an empty line leaves the name empty and ends in the
    // unknown-command error.
    stream >> name;
    std::vector<std::string> arguments;
    for (std::string word; stream >> word;) arguments.push_back(word);

    for (const ControlCommand &command : kCommands) {
        if (command.name != name) continue;
        // A wrong word count answers with the command's usage without running it.
        if (arguments.size() < command.leastArguments || arguments.size() > command.mostArguments)
            throw ControlError("usage: " + std::string(command.name) +
                               (command.usage.empty() ? "" : " " + std::string(command.usage)));
        return command.run(machine, arguments);
    }
    throw ControlError("unknown command '" + name + "' (commands: " + CommandNames() + ")");
}

}  // namespace korvo::emulator
