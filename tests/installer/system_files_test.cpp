// The 64-bit build's -d: after an uninstall it deletes korvo.dll and drivers/kvdm642.sys
// from the folder it was given; the 32-bit build refuses -d.

#include "child_process.h"
#include "installer_paths.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

namespace kvtest {
namespace {

namespace fs = std::filesystem;

// Folder puts a directory where the driver file belongs, so deleting it as a file cannot succeed.
enum class DriverFile { Present, Missing, Folder };

struct Case {
    std::string name;
    Program program;
    std::vector<std::string> arguments;  // "{folder}" stands for the system folder
    bool dllPresent;
    DriverFile driver;
    // Comma-separated, one per call; empty makes every call answer 0.
    std::string results;  // the library's answers
    int exitStatus;
    std::string output;
    // The lines the recording library writes to its log, in call order.
    std::vector<std::string> calls;
    bool dllLeft;
    bool driverLeft;
};

// The flags are printed in hex and the installer info is null; the path is recorded as given on
// the command line.
const std::string kUninstalled = "uninstall 0x24 null pkg.inf";

// As expected here, a library answer of 77 still ends in 9 with both files deleted, unless the
// driver is missing, which gives 77; a trailing -d with no folder deletes nothing and exits 0; -d
// without -u makes no call and exits 1; -u with no path after -i still installs and deletes; the
// 32-bit build exits 6 before any call.
const std::vector<Case> kCases = {
    {"both_deleted",
     kInstaller64,
     {"-u", "pkg.inf", "-d", "{folder}"},
     true,
     DriverFile::Present,
     "",
     9,
     "Removing korvo.dll return:0last | Removing kvdm642.sys 0",
     {kUninstalled},
     false,
     false},
    {"folder_with_slash",
     kInstaller64,
     {"-u", "pkg.inf", "-d", "{folder}/"},
     true,
     DriverFile::Present,
     "",
     9,
     "Removing korvo.dll return:0last | Removing kvdm642.sys 0",
     {kUninstalled},
     false,
     false},
    {"folder_with_backslash",
     kInstaller64,
     {"-u", "pkg.inf", "-d", "{folder}\\"},
     true,
     DriverFile::Present,
     "",
     9,
     "Removing korvo.dll return:0last | Removing kvdm642.sys 0",
     {kUninstalled},
     false,
     false},
    {"deleted_despite_failed_uninstall",
     kInstaller64,
     {"-u", "pkg.inf", "-d", "{folder}"},
     true,
     DriverFile::Present,
     "77",
     9,
     "Removing korvo.dll return:0last | Removing kvdm642.sys 0",
     {kUninstalled},
     false,
     false},
    {"library_file_missing",
     kInstaller64,
     {"-u", "pkg.inf", "-d", "{folder}"},
     false,
     DriverFile::Present,
     "",
     9,
     "Removing korvo.dll return:2last | Removing kvdm642.sys 0",
     {kUninstalled},
     false,
     false},
    {"driver_missing",
     kInstaller64,
     {"-u", "pkg.inf", "-d", "{folder}"},
     true,
     DriverFile::Missing,
     "77",
     77,
     "Removing korvo.dll return:0last | Removing kvdm642.sys 2",
     {kUninstalled},
     false,
     false},
    {"driver_is_a_folder",
     kInstaller64,
     {"-u", "pkg.inf", "-d", "{folder}"},
     true,
     DriverFile::Folder,
     "",
     0,
     "Removing korvo.dll return:0last | Removing kvdm642.sys 5",
     {kUninstalled},
     false,
     true},
    {"install_with_uninstall_asked",
     kInstaller64,
     {"-i", "pkg.inf", "-u", "-d", "{folder}"},
     true,
     DriverFile::Present,
     "",
     9,
     "Removing korvo.dll return:0last | Removing kvdm642.sys 0",
     {"install 0x0 null pkg.inf"},
     false,
     false},
    {"no_uninstall", kInstaller64, {"-d", "{folder}"}, true, DriverFile::Present, "", 1, "", {}, true, true},
    {"folder_cleared",
     kInstaller64,
     {"-u", "pkg.inf", "-d", "{folder}", "-d"},
     true,
     DriverFile::Present,
     "",
     0,
     "",
     {kUninstalled},
     true,
     true},
    {"refused_by_32_bit_build",
     kInstaller86,
     {"-u", "pkg.inf", "-d", "{folder}"},
     true,
     DriverFile::Present,
     "",
     6,
     "do not use -d.\n",
     {},
     true,
     true},
};

void PrintTo(const Case &p, std::ostream *os) { *os << p.name; }

class SystemFilesTest : public testing::TestWithParam<Case> {};

TEST_P(SystemFilesTest, DeletesTheFilesAfterAnUninstall) {
    const auto &c = GetParam();
    ScratchDir scratch;
    const auto folder = scratch / "system32";
    const auto dll = folder / "korvo.dll";
    const auto driver = folder / "drivers" / "kvdm642.sys";
    // The drivers folder always exists, so Missing means only the file is absent.
    fs::create_directories(folder / "drivers");
    if (c.dllPresent) WriteFile(dll, "library");
    if (c.driver == DriverFile::Present) WriteFile(driver, "driver");
    if (c.driver == DriverFile::Folder) fs::create_directory(driver);
    auto arguments = c.arguments;
    // Only the leading 8 characters are replaced, keeping a trailing separator: "{folder}/"
    // becomes "<scratch>/system32/".
    for (auto &a : arguments)
        if (a.starts_with("{folder}")) a.replace(0, 8, folder.string());

    const auto log = scratch / "calls.log";
    // The recording library stands in on the search path, so nothing is installed and every call
    // lands in the scratch log.
    const auto result = RunProcess(c.program.path, arguments,
                                   {{"LD_LIBRARY_PATH", kRecordingLibraryDir},
                                    {"KV_RECORDING_LOG", log.string()},
                                    {"KV_RECORDING_RESULTS", c.results}});

    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.output, c.output);
    // With no calls the log is never written, and ReadLines then gives an empty list.
    EXPECT_EQ(ReadLines(log), c.calls);
    EXPECT_EQ(fs::exists(dll), c.dllLeft);
    EXPECT_EQ(fs::exists(driver), c.driverLeft);
}

INSTANTIATE_TEST_SUITE_P(Installers, SystemFilesTest, testing::ValuesIn(kCases),
                         [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace kvtest
