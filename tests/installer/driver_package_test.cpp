// The boards' driver package in drivers/, installed and uninstalled by each build of the
// installer with the library it carries, as on a machine that has nothing else.

#include "child_process.h"
#include "installer_paths.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kvtest {
namespace {

namespace fs = std::filesystem;

ino_t inode(const fs::path &path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class DriverPackageTest : public testing::TestWithParam<Program> {
protected:
    ProcessResult run(const std::string &option)
    {
        fs::create_directories(scratch / "tmp");
        return run_process(GetParam().path, {option, kDriversDir + "/korvo.inf"},
                           {{"LD_LIBRARY_PATH", std::nullopt},
                            {"TMPDIR", (scratch / "tmp").string()},
                            {"KORVO_DRIVER_STORE", store.string()}});
    }

    ScratchDir scratch;
    const fs::path store = scratch / "store";
    const fs::path copy = store / "packages" / "korvo.inf";
};

TEST_P(DriverPackageTest, InstallRepairAndUninstallChangeTheStore)
{
    const std::vector<std::string> files{"korvo.cat", "korvo.inf", "kvdm642.sys"};
    const std::string record = "korvo.inf\tMedia\tKorvo Imaging\tkorvo.cat\tkvdm642.sys";

    ASSERT_EQ(run("-i").exit_status, 0);
    EXPECT_EQ(tree(copy), files);
    for (const auto &name : files)
        EXPECT_EQ(read_file(copy / name), read_file(fs::path(kDriversDir) / name)) << name;
    EXPECT_EQ(read_lines(store / "index").back(), record);

    const auto installed = inode(copy / "kvdm642.sys");
    EXPECT_EQ(run("-i").exit_status, 0) << "the library answers 259, the repair 0";
    EXPECT_NE(inode(copy / "kvdm642.sys"), installed) << "the repair copies the package again";
    EXPECT_EQ(tree(copy), files);

    EXPECT_EQ(run("-u").exit_status, 0);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_NE(read_lines(store / "index").back(), record);

    // Not in the store: 0xE0000302, of which the exit status keeps the low 8 bits.
    EXPECT_EQ(run("-u").exit_status, 0x02);
    EXPECT_EQ(tree(scratch / "tmp"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Installers, DriverPackageTest, testing::Values(kInstaller86, kInstaller64),
                         [](const auto &info) { return info.param.name; });

} // namespace
} // namespace kvtest
