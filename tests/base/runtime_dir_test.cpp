// Which runtime directories are trusted with the boards' endpoints: a directory of this user's
// (or root's) that nobody else can write into, and nothing else, each refusal saying why.
#include <korvo_base/runtime_dir.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvo::base {
namespace {

// Each test gets a fresh directory from mkdtemp under the system temporary directory, and it is
// removed with everything in it afterwards. Removal errors are ignored, so TearDown cannot fail a
// test.
class RuntimeDirectoryTrust : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvo-trust-XXXXXX").string();
        // mkdtemp writes the random name into the buffer it is given, so pattern holds the made
        // path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::string root_;
};

void MakeDirectory(const std::string &path, mode_t mode) {
    // Creates the directory private and only then sets the mode, so a case such as 0777 or 01777
    // gets every bit it names.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;  // chmod, which the umask does not trim
}

TEST_F(RuntimeDirectoryTrust, OnlyAPrivateDirectoryOfThisUserIsTrusted) {
    // An empty refusal means the path must be trusted. The suffix lets a case ask about the path
    // with a trailing slash while make receives it without one.
    struct Case {
        const char *what;
        std::function<void(const std::string &path)> make;
        std::optional<std::string> refusal;  // after "the runtime directory PATH "
        std::string suffix = "";             // added to the path that is asked about
    };
    // Read access for others is accepted, while write access for group or others is refused even
    // with the sticky bit. The refusal gives the mode in four octal digits, as 1777.
    std::vector<Case> cases{
        {"private", [](const std::string &path) { MakeDirectory(path, 0700); }, std::nullopt},
        {"readable by others", [](const std::string &path) { MakeDirectory(path, 0755); }, std::nullopt},
        {"private, named with a trailing slash", [](const std::string &path) { MakeDirectory(path, 0700); },
         std::nullopt, "/"},
        {"writable by everyone", [](const std::string &path) { MakeDirectory(path, 0777); },
         "is writable by group or others (mode 0777)"},
        {"writable by the group", [](const std::string &path) { MakeDirectory(path, 0770); },
         "is writable by group or others (mode 0770)"},
        {"sticky and writable by everyone, as /tmp", [](const std::string &path) { MakeDirectory(path, 01777); },
         "is writable by group or others (mode 1777)"},
        {"a link to a private directory",
         [this](const std::string &path) {
             // The link's target lies under root_, so TearDown removes it; the next link case uses
             // another target name because every case shares root_.
             MakeDirectory(root_ + "/elsewhere", 0700);
             ASSERT_EQ(symlink((root_ + "/elsewhere").c_str(), path.c_str()), 0);
         },
         "is a symbolic link"},
        {"a link to a private directory, named with a trailing slash",
         [this](const std::string &path) {
             // With a trailing slash the path names the link's target, yet the expected answer is
             // still the symbolic-link refusal.
             MakeDirectory(root_ + "/elsewhere-too", 0700);
             ASSERT_EQ(symlink((root_ + "/elsewhere-too").c_str(), path.c_str()), 0);
         },
         "is a symbolic link", "/"},
        {"a plain file",
         [](const std::string &path) {
             FILE *file = std::fopen(path.c_str(), "w");
             ASSERT_NE(file, nullptr);
             std::fclose(file);
         },
         "is not a directory"},
        {"missing", [](const std::string &) {}, "cannot be examined: No such file or directory"},
    };
    // Only root can give a directory away.
    if (geteuid() == 0)
        cases.push_back({"another user's",
                         [](const std::string &path) {
                             MakeDirectory(path, 0700);
                             // The expected refusal names the new owner and gives this user as 0,
                             // which holds because this case is added only when the effective user
                             // is root.
                             ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
                         },
                         "belongs to user 65534, not to this user (0)"});

    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own name, runtime-0, runtime-1 and so on, because directories are not
        // removed between cases.
        std::string made = root_ + "/runtime-" + std::to_string(number++);
        c.make(made);
        std::string path = made + c.suffix;
        // The suffix is added only to the path that is asked about, and the refusal quotes that
        // path as asked, slash included.
        std::optional<std::string> refusal = RuntimeDirectoryRefusal(path);
        if (c.refusal)
            EXPECT_EQ(refusal, "the runtime directory " + path + " " + *c.refusal);
        else
            EXPECT_EQ(refusal, std::nullopt);
    }
}

}  // namespace
}  // namespace korvo::base
