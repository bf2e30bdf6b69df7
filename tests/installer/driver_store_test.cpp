// The driver-install library on its own: loaded as the installer loads it, called with
// packages written for each test, against a private driver store.

#include "difxapi.h"
#include "installer_paths.h"
#include "scratch_dir.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

namespace fs = std::filesystem;

// What uninstall answers for a package that is not in the store.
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

// Loads the library with RTLD_NOW, which binds every symbol at load time, and throws with
// dlerror's text when it cannot be loaded.
class Library {
public:
    Library() : handle_(::dlopen((kLibraryDir + "/libdifxapi.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) throw std::runtime_error(::dlerror());
        install_ = reinterpret_cast<DriverPackageInstallFn>(::dlsym(handle_, "DriverPackageInstallW"));
        uninstall_ = reinterpret_cast<DriverPackageUninstallFn>(::dlsym(handle_, "DriverPackageUninstallW"));
    }
    ~Library() { ::dlclose(handle_); }

    // The u16string overloads pass raw UTF-16 through, so a test can hand over text that is not
    // valid UTF-16; the fs::path overloads convert the path first.
    uint32_t Install(const std::u16string &path, uint32_t flags) const { return Call(install_, path.c_str(), flags); }
    uint32_t Uninstall(const std::u16string &path, uint32_t flags) const {
        return Call(uninstall_, path.c_str(), flags);
    }
    uint32_t Install(const fs::path &path, uint32_t flags) const { return Install(path.u16string(), flags); }
    uint32_t Uninstall(const fs::path &path, uint32_t flags) const { return Uninstall(path.u16string(), flags); }
    uint32_t InstallNull() const { return Call(install_, nullptr, 0); }
    uint32_t UninstallNull() const { return Call(uninstall_, nullptr, 0); }

private:
    // uninstall_ is passed where an install function is expected, so the two pointer types must be
    // the same. needReboot starts at -1, so the expectation fails unless the library writes 0 into
    // it.
    static uint32_t Call(DriverPackageInstallFn f, const char16_t *path, uint32_t flags) {
        int32_t needReboot = -1;
        const auto result = f(path, flags, nullptr, &needReboot);
        EXPECT_EQ(needReboot, 0);
        return result;
    }

    // Closed by the destructor.
    void *handle_;
    DriverPackageInstallFn install_;
    DriverPackageUninstallFn uninstall_;
};

ino_t Inode(const fs::path &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class DriverStoreTest : public testing::Test {
protected:
    // The body runs after every member, library included, has been constructed. It points
    // KORVO_DRIVER_STORE at this test's store, overwriting any earlier value, and writes the
    // package that inf names.
    DriverStoreTest() {
        ::setenv("KORVO_DRIVER_STORE", store.c_str(), 1);
        WriteFile(package / "test.inf", kInf);
        WriteFile(package / "test.cat", "catalog");
        WriteFile(package / "test.sys", "driver");
        WriteFile(package / "test64.sys", "driver for amd64");
    }

    // Members are built in declaration order, so scratch must come before the paths derived from
    // it.
    ScratchDir scratch;
    const fs::path store = scratch / "store";
    const fs::path package = scratch / "package";
    const fs::path inf = package / "test.inf";
    const fs::path copy = store / "packages" / "test.inf";
    Library library;
};

// The last index line holds the INF name, class, provider with its quoted ';' kept, catalog and
// listed files, separated by tabs.
TEST_F(DriverStoreTest, InstallCopiesThePackageAndRecordsIt) {
    ASSERT_EQ(library.Install(inf, 0), 0u);

    EXPECT_EQ(Tree(copy), (std::vector<std::string>{"test.cat", "test.inf", "test.sys", "test64.sys"}));
    for (const auto *name : {"test.cat", "test.inf", "test.sys", "test64.sys"})
        EXPECT_EQ(ReadFile(copy / name), ReadFile(package / name)) << name;
    EXPECT_EQ(ReadLines(store / "index").back(),
              "test.inf\tMedia\tKorvo Imaging; Test\ttest.cat\ttest.sys\ttest64.sys");
}

// A file that keeps its inode was left alone, while a copy made again gets a new inode. A plain
// reinstall of an unchanged package answers 259, and kRepair forces the copy.
TEST_F(DriverStoreTest, SameInstallAgainAnswersNoMoreItemsAndRepairCopiesAgain) {
    ASSERT_EQ(library.Install(inf, 0), 0u);
    const auto first = Inode(copy / "test.sys");

    EXPECT_EQ(library.Install(inf, 0), 259u);
    EXPECT_EQ(Inode(copy / "test.sys"), first) << "nothing may change on 259";

    EXPECT_EQ(library.Install(inf, korvo::difx::kRepair), 0u);
    EXPECT_NE(Inode(copy / "test.sys"), first) << "a repair copies the package again";
    EXPECT_EQ(ReadFile(copy / "test.sys"), "driver");
}

// A changed file in the package and a damaged file in the store copy each make a plain install
// copy the package again and answer 0.
TEST_F(DriverStoreTest, ChangedPackageOrStoreCopyInstallsAgain) {
    ASSERT_EQ(library.Install(inf, 0), 0u);
    WriteFile(package / "test.sys", "driver, next version");
    EXPECT_EQ(library.Install(inf, 0), 0u);
    EXPECT_EQ(ReadFile(copy / "test.sys"), "driver, next version");

    WriteFile(copy / "test64.sys", "damaged");
    EXPECT_EQ(library.Install(inf, 0), 0u);
    EXPECT_EQ(ReadFile(copy / "test64.sys"), "driver for amd64");
}

// kDeleteFiles removes the store copy, with or without kForce, while kForce alone leaves it. In
// every case the package leaves the index, and a second uninstall answers kNotInStore.
TEST_F(DriverStoreTest, UninstallForgetsThePackageAndDeletesItsFilesWhenAsked) {
    struct Case {
        uint32_t flags;
        bool filesLeft;
    };
    for (const auto &c : {Case{korvo::difx::kForce | korvo::difx::kDeleteFiles, false},
                          Case{korvo::difx::kDeleteFiles, false}, Case{korvo::difx::kForce, true}}) {
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(library.Install(inf, 0), 0u);

        EXPECT_EQ(library.Uninstall(inf, c.flags), 0u);
        EXPECT_EQ(fs::exists(copy), c.filesLeft);
        EXPECT_EQ(ReadLines(store / "index").size(), 1u) << "only the header line is left";
        EXPECT_EQ(library.Uninstall(inf, c.flags), kNotInStore);
    }
}

// Other names, another folder, an odd relative path and an empty path all answer kNotInStore, and
// neither the index nor the copy changes.
TEST_F(DriverStoreTest, UninstallOfAPackageNotInstalledChangesNothing) {
    ASSERT_EQ(library.Install(inf, 0), 0u);
    const auto before = ReadFile(store / "index");

    for (const auto *path : {"other.inf", "/elsewhere/other.inf", "../test.inf/..", ""})
        EXPECT_EQ(library.Uninstall(fs::path(path), 0x24), kNotInStore) << path;
    EXPECT_EQ(ReadFile(store / "index"), before);
    EXPECT_TRUE(fs::exists(copy / "test.sys"));
}

// 0xD800 is a high surrogate followed by no low surrogate, so the path is not valid UTF-16 and the
// answer is 1113. A null path answers 87.
TEST_F(DriverStoreTest, PathsThatAreNoUsableStringAreRefused) {
    const std::u16string unpaired{u'a', char16_t(0xD800), u'.', u'i', u'n', u'f'};
    EXPECT_EQ(library.Install(unpaired, 0), 1113u);
    EXPECT_EQ(library.Uninstall(unpaired, 0x24), 1113u);
    EXPECT_EQ(library.InstallNull(), 87u);
    EXPECT_EQ(library.UninstallNull(), 87u);
}

// packages is a link to a folder outside the store, and the index already names test.inf, so
// uninstall has a record to act on. Both calls must answer 5 and leave the outside folder as it
// was.
TEST_F(DriverStoreTest, NeverWorksThroughALinkedPackagesFolder) {
    const auto outside = scratch / "outside";
    WriteFile(outside / "test.inf" / "keep.txt", "not the store's");
    fs::create_directories(store);
    fs::create_directory_symlink(outside, store / "packages");
    WriteFile(store / "index", "test.inf\tMedia\tKorvo\n");

    EXPECT_EQ(library.Install(inf, 0), 5u);
    EXPECT_EQ(library.Uninstall(inf, 0x24), 5u);
    EXPECT_EQ(Tree(outside), (std::vector<std::string>{"test.inf", "test.inf/keep.txt"}));
}

// The store copy is replaced by a link. Uninstall must remove the link itself and leave its
// target's files alone; symlink_status lets a dangling link still count as existing.
TEST_F(DriverStoreTest, UninstallTakesAwayALinkedCopyWithoutFollowingIt) {
    ASSERT_EQ(library.Install(inf, 0), 0u);
    const auto outside = scratch / "outside";
    WriteFile(outside / "keep.txt", "not the store's");
    fs::remove_all(copy);
    fs::create_directory_symlink(outside, copy);

    EXPECT_EQ(library.Uninstall(inf, 0x24), 0u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));
    EXPECT_EQ(ReadFile(outside / "keep.txt"), "not the store's");
}

// The store's path runs through a regular file, so the store cannot be created, and the expected
// answer is 3.
TEST_F(DriverStoreTest, StoreThatCannotBeMadeAnswersTheFileSystemsError) {
    WriteFile(scratch / "a-file", "");
    ::setenv("KORVO_DRIVER_STORE", (scratch / "a-file" / "store").c_str(), 1);
    EXPECT_EQ(library.Install(inf, 0), 3u);
}

// A package that cannot be installed leaves the store without it, and the files beside
// the package folder untouched.
struct BadPackage {
    // Files are written with the content "data" and may include subfolders, such as sub/x.sys.
    std::string name;
    std::string inf;  // empty: no .inf at all
    std::vector<std::string> files;
    uint32_t result;
};

// A valid [Version] section that the bad packages start from.
const std::string kVersion = "[Version]\nSignature=\"$Windows NT$\"\nClass=Media\nProvider=Korvo\n";

// Missing files, including a listed name that is a folder, answer 2. A malformed INF or a listed
// name that is absolute, in another folder, hidden or containing a backslash answers 13.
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

// outside.sys sits next to the package folder, so a name that climbs out with ../ would reach it.
// A plain install and a repair must both fail with the same code and leave packages empty.
TEST_P(BadPackageTest, IsRefusedWithItsErrorCode) {
    const auto &c = GetParam();
    const auto folder = scratch / "bad";
    fs::create_directories(folder);
    if (!c.inf.empty()) WriteFile(folder / "bad.inf", c.inf);
    for (const auto &file : c.files) WriteFile(folder / file, "data");
    WriteFile(scratch / "outside.sys", "outside");

    EXPECT_EQ(library.Install(folder / "bad.inf", 0), c.result);
    EXPECT_EQ(library.Install(folder / "bad.inf", korvo::difx::kRepair), c.result);
    EXPECT_EQ(Tree(store / "packages"), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(scratch / "outside.sys"), "outside");
}

INSTANTIATE_TEST_SUITE_P(Packages, BadPackageTest, testing::ValuesIn(kBadPackages),
                         [](const auto &info) { return info.param.name; });

// A path that names a folder instead of an INF file answers 5.
TEST_F(DriverStoreTest, InfThatIsAFolderIsRefused) {
    fs::create_directories(scratch / "folder.inf");
    EXPECT_EQ(library.Install(scratch / "folder.inf", 0), 5u);
}

}  // namespace
}  // namespace kvtest
