// The boards' driver package in drivers/, installed and uninstalled by each build of the
// installer with the library it carries, as on a machine that has nothing else.

#include "child_process.h"
#include "installer_paths.h"
#include "scratch_dir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

namespace fs = std::filesystem;

ino_t Inode(const fs::path &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class DriverPackageTest : public testing::TestWithParam<Program> {
protected:
    ProcessResult Run(const std::string &option) {
        fs::create_directories(scratch / "tmp");
        return RunProcess(GetParam().path, {option, kDriversDir + "/korvo.inf"},
                          {{"LD_LIBRARY_PATH", std::nullopt},
                           {"TMPDIR", (scratch / "tmp").string()},
                           {"KORVO_DRIVER_STORE", store.string()}});
    }

    ScratchDir scratch;
    const fs::path store = scratch / "store";
    const fs::path copy = store / "packages" / "korvo.inf";
};

TEST_P(DriverPackageTest, InstallRepairAndUninstallChangeTheStore) {
    const std::vector<std::string> files{"korvo.cat", "korvo.inf", "kvdm642.sys"};
    const std::string record = "korvo.inf\tMedia\tKorvo Imaging\tkorvo.cat\tkvdm642.sys";

    ASSERT_EQ(Run("-i").exitStatus, 0);
    EXPECT_EQ(Tree(copy), files);
    for (const auto &name : files) EXPECT_EQ(ReadFile(copy / name), ReadFile(fs::path(kDriversDir) / name)) << name;
    EXPECT_EQ(ReadLines(store / "index").back(), record);

    const auto installed = Inode(copy / "kvdm642.sys");
    EXPECT_EQ(Run("-i").exitStatus, 0) << "the library answers 259, the repair 0";
    EXPECT_NE(Inode(copy / "kvdm642.sys"), installed) << "the repair copies the package again";
    EXPECT_EQ(Tree(copy), files);

    EXPECT_EQ(Run("-u").exitStatus, 0);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_NE(ReadLines(store / "index").back(), record);

    // Not in the store: 0xE0000302, of which the exit status keeps the low 8 bits.
    EXPECT_EQ(Run("-u").exitStatus, 0x02);
    EXPECT_EQ(Tree(scratch / "tmp"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Installers, DriverPackageTest, testing::Values(kInstaller86, kInstaller64),
                         [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace kvtest
