// The driver-install library on its own: loaded as the installer loads it, called with
// packages written for each test, against a private driver store.

#include "difxapi.h"
#include "installer_paths.h"
#include "scratch_dir.h"

#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kvtest {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kNotInStore = 0xE0000302;

const std::string kInf = R"(; test package
[version]
signature   = "$Windows NT$"
Class       = Media
Provider    = %Prov%   ; resolved from [Strings]
CatalogFile = test.cat

[SourceDisksFiles]
test.sys = 1,,

[SourceDisksFiles.amd64]
test64.sys = 1

[Strings]
Prov = "Korvo Imaging; Test"
)";

class Library {
public:
    Library() : handle_(::dlopen((kLibraryDir + "/libdifxapi.so").c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_)
            throw std::runtime_error(::dlerror());
        install_ = reinterpret_cast<DriverPackageInstallFn>(::dlsym(handle_, "DriverPackageInstallW"));
        uninstall_ = reinterpret_cast<DriverPackageUninstallFn>(::dlsym(handle_, "DriverPackageUninstallW"));
    }
    ~Library() { ::dlclose(handle_); }

    uint32_t install(const std::u16string &path, uint32_t flags) const { return call(install_, path.c_str(), flags); }
    uint32_t uninstall(const std::u16string &path, uint32_t flags) const { return call(uninstall_, path.c_str(), flags); }
    uint32_t install(const fs::path &path, uint32_t flags) const { return install(path.u16string(), flags); }
    uint32_t uninstall(const fs::path &path, uint32_t flags) const { return uninstall(path.u16string(), flags); }
    uint32_t install_null() const { return call(install_, nullptr, 0); }
    uint32_t uninstall_null() const { return call(uninstall_, nullptr, 0); }

private:
    static uint32_t call(DriverPackageInstallFn f, const char16_t *path, uint32_t flags)
    {
        int32_t need_reboot = -1;
        const auto result = f(path, flags, nullptr, &need_reboot);
        EXPECT_EQ(need_reboot, 0);
        return result;
    }

    void *handle_;
    DriverPackageInstallFn install_;
    DriverPackageUninstallFn uninstall_;
};

ino_t inode(const fs::path &path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class DriverStoreTest : public testing::Test {
protected:
    DriverStoreTest()
    {
        ::setenv("KORVO_DRIVER_STORE", store.c_str(), 1);
        write_file(package / "test.inf", kInf);
        write_file(package / "test.cat", "catalog");
        write_file(package / "test.sys", "driver");
        write_file(package / "test64.sys", "driver for amd64");
    }

    ScratchDir scratch;
    const fs::path store = scratch / "store";
    const fs::path package = scratch / "package";
    const fs::path inf = package / "test.inf";
    const fs::path copy = store / "packages" / "test.inf";
    Library library;
};

TEST_F(DriverStoreTest, InstallCopiesThePackageAndRecordsIt)
{
    ASSERT_EQ(library.install(inf, 0), 0u);

    EXPECT_EQ(tree(copy), (std::vector<std::string>{"test.cat", "test.inf", "test.sys", "test64.sys"}));
    for (const auto *name : {"test.cat", "test.inf", "test.sys", "test64.sys"})
        EXPECT_EQ(read_file(copy / name), read_file(package / name)) << name;
    EXPECT_EQ(read_lines(store / "index").back(),
              "test.inf\tMedia\tKorvo Imaging; Test\ttest.cat\ttest.sys\ttest64.sys");
}

TEST_F(DriverStoreTest, SameInstallAgainAnswersNoMoreItemsAndRepairCopiesAgain)
{
    ASSERT_EQ(library.install(inf, 0), 0u);
    const auto first = inode(copy / "test.sys");

    EXPECT_EQ(library.install(inf, 0), 259u);
    EXPECT_EQ(inode(copy / "test.sys"), first) << "nothing may change on 259";

    EXPECT_EQ(library.install(inf, korvo::difx::kRepair), 0u);
    EXPECT_NE(inode(copy / "test.sys"), first) << "a repair copies the package again";
    EXPECT_EQ(read_file(copy / "test.sys"), "driver");
}

TEST_F(DriverStoreTest, ChangedPackageOrStoreCopyInstallsAgain)
{
    ASSERT_EQ(library.install(inf, 0), 0u);
    write_file(package / "test.sys", "driver, next version");
    EXPECT_EQ(library.install(inf, 0), 0u);
    EXPECT_EQ(read_file(copy / "test.sys"), "driver, next version");

    write_file(copy / "test64.sys", "damaged");
    EXPECT_EQ(library.install(inf, 0), 0u);
    EXPECT_EQ(read_file(copy / "test64.sys"), "driver for amd64");
}

TEST_F(DriverStoreTest, UninstallForgetsThePackageAndDeletesItsFilesWhenAsked)
{
    struct Case {
        uint32_t flags;
        bool files_left;
    };
    for (const auto &c : {Case{korvo::difx::kForce | korvo::difx::kDeleteFiles, false},
                          Case{korvo::difx::kDeleteFiles, false}, Case{korvo::difx::kForce, true}}) {
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(library.install(inf, 0), 0u);

        EXPECT_EQ(library.uninstall(inf, c.flags), 0u);
        EXPECT_EQ(fs::exists(copy), c.files_left);
        EXPECT_EQ(read_lines(store / "index").size(), 1u) << "only the header line is left";
        EXPECT_EQ(library.uninstall(inf, c.flags), kNotInStore);
    }
}

TEST_F(DriverStoreTest, UninstallOfAPackageNotInstalledChangesNothing)
{
    ASSERT_EQ(library.install(inf, 0), 0u);
    const auto before = read_file(store / "index");

    for (const auto *path : {"other.inf", "/elsewhere/other.inf", "../test.inf/..", ""})
        EXPECT_EQ(library.uninstall(fs::path(path), 0x24), kNotInStore) << path;
    EXPECT_EQ(read_file(store / "index"), before);
    EXPECT_TRUE(fs::exists(copy / "test.sys"));
}

TEST_F(DriverStoreTest, PathsThatAreNoUsableStringAreRefused)
{
    const std::u16string unpaired{u'a', char16_t(0xD800), u'.', u'i', u'n', u'f'};
    EXPECT_EQ(library.install(unpaired, 0), 1113u);
    EXPECT_EQ(library.uninstall(unpaired, 0x24), 1113u);
    EXPECT_EQ(library.install_null(), 87u);
    EXPECT_EQ(library.uninstall_null(), 87u);
}

TEST_F(DriverStoreTest, NeverWorksThroughALinkedPackagesFolder)
{
    const auto outside = scratch / "outside";
    write_file(outside / "test.inf" / "keep.txt", "not the store's");
    fs::create_directories(store);
    fs::create_directory_symlink(outside, store / "packages");
    write_file(store / "index", "test.inf\tMedia\tKorvo\n");

    EXPECT_EQ(library.install(inf, 0), 5u);
    EXPECT_EQ(library.uninstall(inf, 0x24), 5u);
    EXPECT_EQ(tree(outside), (std::vector<std::string>{"test.inf", "test.inf/keep.txt"}));
}

TEST_F(DriverStoreTest, UninstallTakesAwayALinkedCopyWithoutFollowingIt)
{
    ASSERT_EQ(library.install(inf, 0), 0u);
    const auto outside = scratch / "outside";
    write_file(outside / "keep.txt", "not the store's");
    fs::remove_all(copy);
    fs::create_directory_symlink(outside, copy);

    EXPECT_EQ(library.uninstall(inf, 0x24), 0u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));
    EXPECT_EQ(read_file(outside / "keep.txt"), "not the store's");
}

TEST_F(DriverStoreTest, StoreThatCannotBeMadeAnswersTheFileSystemsError)
{
    write_file(scratch / "a-file", "");
    ::setenv("KORVO_DRIVER_STORE", (scratch / "a-file" / "store").c_str(), 1);
    EXPECT_EQ(library.install(inf, 0), 3u);
}

// A package that cannot be installed leaves the store without it, and the files beside
// the package folder untouched.
struct BadPackage {
    std::string name;
    std::string inf; // empty: no .inf at all
    std::vector<std::string> files;
    uint32_t result;
};

const std::string kVersion = "[Version]\nSignature=\"$Windows NT$\"\nClass=Media\nProvider=Korvo\n";

const std::vector<BadPackage> kBadPackages = {
    {"no_inf", "", {}, 2},
    {"listed_file_missing", kVersion + "[SourceDisksFiles]\nthere.sys=1\nmissing.sys=1\n", {"there.sys"}, 2},
    {"catalog_missing", kVersion + "CatalogFile=missing.cat\n", {}, 2},
    {"listed_folder", kVersion + "[SourceDisksFiles]\nsub=1\n", {"sub/x.sys"}, 2},
    {"no_version", "[Strings]\nA=b\n", {}, 13},
    {"unknown_signature", "[Version]\nSignature=\"$Unknown$\"\nClass=Media\nProvider=Korvo\n", {}, 13},
    {"no_class", "[Version]\nSignature=\"$Chicago$\"\nProvider=Korvo\n", {}, 13},
    {"no_provider", "[Version]\nSignature=\"$Chicago$\"\nClass=Media\n", {}, 13},
    {"line_outside_sections", "Signature=\"$Chicago$\"\n" + kVersion, {}, 13},
    {"unclosed_section", "[Version\nSignature=\"$Chicago$\"\n", {}, 13},
    {"parent_folder_name", kVersion + "[SourceDisksFiles]\n../outside.sys=1\n", {}, 13},
    {"backslash_name", kVersion + "[SourceDisksFiles]\n..\\outside.sys=1\n", {}, 13},
    {"absolute_name", kVersion + "[SourceDisksFiles]\n/etc/hostname=1\n", {}, 13},
    {"subfolder_name", kVersion + "[SourceDisksFiles]\nsub/x.sys=1\n", {"sub/x.sys"}, 13},
    {"hidden_name", kVersion + "[SourceDisksFiles]\n.hidden.sys=1\n", {".hidden.sys"}, 13},
};

void PrintTo(const BadPackage &p, std::ostream *os) { *os << p.name; }

class BadPackageTest : public DriverStoreTest, public testing::WithParamInterface<BadPackage> {};

TEST_P(BadPackageTest, IsRefusedWithItsErrorCode)
{
    const auto &c = GetParam();
    const auto folder = scratch / "bad";
    fs::create_directories(folder);
    if (!c.inf.empty())
        write_file(folder / "bad.inf", c.inf);
    for (const auto &file : c.files)
        write_file(folder / file, "data");
    write_file(scratch / "outside.sys", "outside");

    EXPECT_EQ(library.install(folder / "bad.inf", 0), c.result);
    EXPECT_EQ(library.install(folder / "bad.inf", korvo::difx::kRepair), c.result);
    EXPECT_EQ(tree(store / "packages"), std::vector<std::string>{});
    EXPECT_EQ(read_file(scratch / "outside.sys"), "outside");
}

INSTANTIATE_TEST_SUITE_P(Packages, BadPackageTest, testing::ValuesIn(kBadPackages),
                         [](const auto &info) { return info.param.name; });

TEST_F(DriverStoreTest, InfThatIsAFolderIsRefused)
{
    fs::create_directories(scratch / "folder.inf");
    EXPECT_EQ(library.install(scratch / "folder.inf", 0), 5u);
}

} // namespace
} // namespace kvtest
