// The installer's command line, run in both builds against a library that records the
// calls it gets and answers scripted results.

#include "child_process.h"
#include "installer_paths.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Exact text the installer prints, spelling included; any difference fails the output check.
const std::string kNoAction = "\nNo action taken.  Use -? to see help.\n";
const std::string kDeprecated = "\n\n-p flag is depricated, change to -i <path>\n\n";
const std::string kDeleteRefused = "do not use -d.\n";

// The help page the installer prints. The -d line and the -d example appear only in the 64-bit
// build's help.
std::string HelpText(bool sixtyFourBit) {
    std::string text =
        "\n"
        "The following options may be used with kvinstaller86.exe installer utility:\n"
        "\n"
        "  -i        Install from a .inf file.\n"
        "  -u        Uninstall from a .inf file.\n"
        "  -?        List this page.\n";
    if (sixtyFourBit) text += "  -d        Delete korvo.dll and kvdm642.sys from x64 system directories.\n";
    text +=
        "\n"
        "  Use quotes \"\" when using a path that includes spaces.\n"
        "  List a file location after -i or -u.\n"
        "  List the x64 system folder after -d.\n"
        "  kvinstaller86 -u \"C:\\Program Files (x86)\\Korvo\\Drivers\\alder.inf\"\n";
    if (sixtyFourBit) text += "  kvinstaller86 -d C:\\windows\\system32\n";
    return text;
}

// Only86 marks cases that run only against the 32-bit installer, such as the refusal of -d.
enum class Builds { Both, Only86 };

// One command line, the library's scripted answers, and the expected exit status, log lines and
// output. The answers are taken one per call from a comma-separated list, so "259,0" answers 259
// to the first call and 0 to the second.
struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string results;  // what the library answers, call by call
    int exitStatus;
    std::vector<std::string> calls;
    std::string output;  // printed before the help text, if any
    bool help = false;
    Builds builds = Builds::Both;
};

// Exit statuses keep the low 8 bits: an answer of 1113 exits 1113 & 0xFF = 89, 259 exits 3, and
// 0xE0000302 exits 0x02. An install answered 259 is called once more with flags 0x1, and that
// second answer becomes the exit status. Every uninstall in the table is called with flags 0x24.
const std::vector<Case> kCases = {
    {"no_arguments", {}, "", 7, {}, kNoAction},
    {"install_without_path", {"-i"}, "", 10, {}, ""},
    {"uninstall_without_path", {"-u"}, "", 10, {}, ""},
    {"short_option_is_no_path", {"-i", "-v"}, "", 10, {}, ""},
    {"i_u_path_installs_the_path", {"-i", "-u", "pkg.inf"}, "", 0, {"install 0x0 null pkg.inf"}, ""},
    {"comma_prefix", {",i", "pkg.inf"}, "", 0, {"install 0x0 null pkg.inf"}, ""},
    {"second_character_chooses", {"-install", "pkg.inf"}, "", 0, {"install 0x0 null pkg.inf"}, ""},
    {"uninstall_forces_and_deletes_files", {",u", "pkg.inf"}, "", 0, {"uninstall 0x24 null pkg.inf"}, ""},
    {"install_runs_when_both_asked", {"-u", "a.inf", "-i", "b.inf"}, "", 0, {"install 0x0 null b.inf"}, ""},
    {"path_kept_when_no_value", {"-i", "a.inf", "-i"}, "", 0, {"install 0x0 null a.inf"}, ""},
    {"long_option_is_a_path", {"-i", "-x-y"}, "", 0, {"install 0x0 null -x-y"}, ""},
    {"path_in_utf16", {"-i", "Gerätetreiber/€😀.inf"}, "", 0, {"install 0x0 null Gerätetreiber/€😀.inf"}, ""},
    {"path_not_utf8", {"-i", "pk\xffg.inf"}, "", 1113 & 0xFF, {}, ""},
    {"help_first", {"-?", "-i", "pkg.inf"}, "", 8, {}, "", true},
    {"help_after_install", {"-i", "pkg.inf", "-?"}, "", 8, {}, "", true},
    {"deprecated_p_installs", {"-p", "pkg.inf"}, "", 0, {"install 0x0 null pkg.inf"}, kDeprecated},
    {"deprecated_p_then_help", {"-p", "pkg.inf", "-?"}, "", 8, {}, kDeprecated, true},
    {"no_more_items_repairs",
     {"-i", "pkg.inf"},
     "259,0",
     0,
     {"install 0x0 null pkg.inf", "install 0x1 null pkg.inf"},
     ""},
    {"repair_result_is_the_exit",
     {"-i", "pkg.inf"},
     "259,33",
     33,
     {"install 0x0 null pkg.inf", "install 0x1 null pkg.inf"},
     ""},
    {"repair_is_tried_once",
     {"-i", "pkg.inf"},
     "259,259",
     259 & 0xFF,
     {"install 0x0 null pkg.inf", "install 0x1 null pkg.inf"},
     ""},
    {"install_failure_passes", {"-i", "pkg.inf"}, "5", 5, {"install 0x0 null pkg.inf"}, ""},
    {"uninstall_failure_passes", {"-u", "pkg.inf"}, "0xE0000302", 0x02, {"uninstall 0x24 null pkg.inf"}, ""},
    {"lone_non_option", {"pkg.inf"}, "", 2, {}, ""},
    {"lone_v", {"-v"}, "", 1, {}, ""},
    {"lone_dash", {"-"}, "", 1, {}, ""},
    {"long_option", {"-xyz"}, "", 3, {}, ""},
    {"double_prefix", {"--"}, "", 5, {}, ""},
    {"long_double_prefix", {"-x,"}, "", 7, {}, ""},
    {"last_argument_counts", {"-v", "pkg.inf"}, "", 2, {}, ""},
    {"last_argument_counts_option", {"pkg.inf", "-v"}, "", 1, {}, ""},
    {"d_refused", {"-d", "/x"}, "", 6, {}, kDeleteRefused, false, Builds::Only86},
    {"d_refused_after_install", {"-i", "pkg.inf", "-d", "/x"}, "", 6, {}, kDeleteRefused, false, Builds::Only86},
    {"d_refused_without_folder", {"-u", "pkg.inf", "-d"}, "", 6, {}, kDeleteRefused, false, Builds::Only86},
};

// One test run: a build of the installer paired with a case.
struct Param {
    Program program;
    Case c;
};

void PrintTo(const Param &p, std::ostream *os) { *os << p.program.name + " " + p.c.name; }

class CommandLineTest : public testing::TestWithParam<Param> {};

TEST_P(CommandLineTest, ExitsPrintsAndCallsTheLibraryAsAsked) {
    // A fresh scratch folder per run, so the call log and TMPDIR never carry anything over between
    // cases.
    const auto &[program, c] = GetParam();
    ScratchDir scratch;
    std::filesystem::create_directory(scratch / "tmp");
    const auto log = scratch / "calls.log";

    // LD_LIBRARY_PATH points the installer at the recording library, and the two KV_RECORDING
    // variables tell that library where to log calls and what to answer.
    const auto result = RunProcess(program.path, c.arguments,
                                   {{"LD_LIBRARY_PATH", kRecordingLibraryDir},
                                    {"TMPDIR", (scratch / "tmp").string()},
                                    {"KV_RECORDING_LOG", log.string()},
                                    {"KV_RECORDING_RESULTS", c.results}});

    EXPECT_EQ(result.exitStatus, c.exitStatus);
    // The case's own output comes first, then the help page for this build when the case expects
    // help.
    EXPECT_EQ(result.output, c.output + (c.help ? HelpText(program.name == kInstaller64.name) : ""));
    EXPECT_EQ(ReadLines(log), c.calls);
    // The installer's TMPDIR must be left empty, which the message takes as the sign that the
    // library was loaded from the search path.
    EXPECT_EQ(Tree(scratch / "tmp"), std::vector<std::string>{}) << "the library came from the search path";
}

// Every case runs against the 32-bit build, and cases marked Both also run against the 64-bit
// build.
std::vector<Param> Params() {
    std::vector<Param> out;
    for (const auto &c : kCases) {
        out.push_back({kInstaller86, c});
        if (c.builds == Builds::Both) out.push_back({kInstaller64, c});
    }
    return out;
}

// Test names join the build's name and the case's name with an underscore.
INSTANTIATE_TEST_SUITE_P(Installers, CommandLineTest, testing::ValuesIn(Params()),
                         [](const auto &info) { return info.param.program.name + "_" + info.param.c.name; });

}  // namespace
}  // namespace kvtest
