/*
 * Checks ApplicationDataDirectory and UserProfileDirectory against HOME and XDG_CONFIG_HOME, each
 * of which a case sets, empties or removes through ScopedEnv. Where HOME does not serve, the
 * expected paths come from the password database.
 */
#include "platform/shell_folders.h"

#include "test_support.h"

#include <pwd.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

namespace korvo::platform {
namespace {

std::string PasswordHome() {
    const passwd *entry = getpwuid(getuid());
    // An empty string when the user has no entry or no home directory.
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

struct FolderCase {
    const char *what;
    std::optional<std::string> home;
    std::optional<std::string> xdgConfig;
    std::string appData;  // "<pw>" stands for the password database's home
    std::string profile;
};

class ShellFoldersTest : public ::testing::TestWithParam<FolderCase> {};

// "<pw>/.config" with a password home of /home/x becomes /home/x/.config; text without the marker
// is returned as it is.
std::string Resolve(const std::string &text) {
    return text.starts_with("<pw>") ? PasswordHome() + text.substr(4) : text;
}

TEST_P(ShellFoldersTest, FollowTheEnvironment) {
    test::ScopedEnv home("HOME", GetParam().home);
    test::ScopedEnv config("XDG_CONFIG_HOME", GetParam().xdgConfig);
    EXPECT_EQ(ApplicationDataDirectory(), Resolve(GetParam().appData));
    EXPECT_EQ(UserProfileDirectory(), Resolve(GetParam().profile));
}

// A relative XDG_CONFIG_HOME is ignored, and an unset or empty HOME falls back to the password
// database. An absolute XDG_CONFIG_HOME still applies when HOME is empty. The last argument names
// each instance after its `what`.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellFoldersTest,
    ::testing::Values(FolderCase{"HomeOnly", "/home/ada", std::nullopt, "/home/ada/.config", "/home/ada"},
                      FolderCase{"XdgConfig", "/home/ada", "/srv/conf", "/srv/conf", "/home/ada"},
                      FolderCase{"RelativeXdgIgnored", "/home/ada", "conf", "/home/ada/.config", "/home/ada"},
                      FolderCase{"NoHome", std::nullopt, std::nullopt, "<pw>/.config", "<pw>"},
                      FolderCase{"EmptyHome", "", "/srv/conf", "/srv/conf", "<pw>"}),
    [](const auto &info) { return std::string(info.param.what); });

}  // namespace
}  // namespace korvo::platform
