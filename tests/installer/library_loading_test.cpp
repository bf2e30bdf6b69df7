// Where the installer gets the driver-install library: libdifxapi.so from the search path,
// else a private copy of its raw data resource in the temporary folder, deleted after use;
// with neither, exit code 2.

#include "child_process.h"
#include "installer_paths.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

namespace kvtest {
namespace {

namespace fs = std::filesystem;

// Missing leaves TMPDIR naming a folder that is never made; TooLong adds two levels of 150
// characters each below it, so the path grows by over 300 characters, and the folder is still
// created.
enum class TempFolder { Private, Missing, TooLong };

// One installer run: whether the real library's folder is on the search path, what TMPDIR holds,
// whether the package is the boards' real one, and the exit status expected.
struct Case {
    std::string name;
    Program program;
    bool onSearchPath;
    TempFolder temp;
    bool validPackage;
    int exitStatus;
};

// resource_copy_deleted_after_failure expects 13 from a package the library rejects, yet the
// temporary folder must still end empty; no_resource_search_path shows the search path serves even
// the build with no resource.
const std::vector<Case> kCases = {
    {"search_path_64", kInstaller64, true, TempFolder::Missing, true, 0},
    {"search_path_86", kInstaller86, true, TempFolder::Missing, true, 0},
    {"resource_142", kInstaller64, false, TempFolder::Private, true, 0},
    {"resource_138", kInstaller86, false, TempFolder::Private, true, 0},
    {"resource_copy_deleted_after_failure", kInstaller64, false, TempFolder::Private, false, 13},
    {"no_temp_folder", kInstaller64, false, TempFolder::Missing, true, 2},
    {"temp_folder_too_long", kInstaller64, false, TempFolder::TooLong, true, 2},
    {"no_resource", kInstaller64WithoutResources, false, TempFolder::Private, true, 2},
    {"no_resource_search_path", kInstaller64WithoutResources, true, TempFolder::Private, true, 0},
};

void PrintTo(const Case &p, std::ostream *os) { *os << p.name; }

class LibraryLoadingTest : public testing::TestWithParam<Case> {};

TEST_P(LibraryLoadingTest, LoadsFromTheSearchPathOrTheResource) {
    const auto &c = GetParam();
    ScratchDir scratch;
    auto temp = scratch / "tmp";
    // Example: <scratch>/tmp/aaa…(150)/bbb…(150).
    if (c.temp == TempFolder::TooLong) temp = temp / std::string(150, 'a') / std::string(150, 'b');
    if (c.temp != TempFolder::Missing) fs::create_directories(temp);
    const auto package = scratch / "package" / "korvo.inf";
    fs::create_directories(package.parent_path());
    // The invalid package is a lone [Version] section with an unknown signature.
    if (c.validPackage)
        fs::copy(kDriversDir, package.parent_path());
    else
        WriteFile(package, "[Version]\nSignature = \"$Unknown$\"\n");
    const auto store = scratch / "store";

    EnvironmentChanges environment{{"TMPDIR", temp.string()}, {"KORVO_DRIVER_STORE", store.string()}};
    // The real library's folder goes on the search path only for cases that ask for it.
    environment["LD_LIBRARY_PATH"] = c.onSearchPath ? std::optional(kLibraryDir) : std::nullopt;
    const auto result = RunProcess(c.program.path, {"-i", package.string()}, environment);

    EXPECT_EQ(result.exitStatus, c.exitStatus);
    // The driver reaches the store exactly when the run exits 0.
    EXPECT_EQ(fs::exists(store / "packages" / "korvo.inf" / "kvdm642.sys"), c.exitStatus == 0);
    // Tree of a missing folder is empty, so this holds trivially for the Missing cases.
    EXPECT_EQ(Tree(temp), std::vector<std::string>{}) << "nothing may stay in the temporary folder";
}

// Each case's name becomes the test name, so names must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Installers, LibraryLoadingTest, testing::ValuesIn(kCases),
                         [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace kvtest
