/*
 * Tests the registry reader against a registry editor export that a RegistryFile writes into a
 * private directory and names through KORVO_REGISTRY. Each test builds its own RegistryFile before
 * reading, and the variable and directory are restored and removed when it goes. Parameterized
 * cases check ReadRegistryDword and ReadRegistryString on found, malformed, mistyped and absent
 * values. Further tests cover a missing file, three encodings of the same text, and a file
 * rewritten between two reads.
 */
#include "platform/registry.h"

#include "test_support.h"

#include <fstream>

#include <gtest/gtest.h>

namespace korvo::platform {
namespace {

// The sample export behind every parameterized case. It holds values that must read: a high value,
// a dword of fewer than eight digits, a name written twice where the later line wins, spaces
// around '=', and the default value set with @. It also holds values that must not read: nine hex
// digits, a non-hex digit, a commented-out line, and a value that appears only under
// HKEY_CURRENT_USER.
constexpr const char *kFile = R"(Windows Registry Editor Version 5.00

; machine-wide values
[HKEY_LOCAL_MACHINE\SOFTWARE\Korvo Imaging]
"ForceXIO2000Payload"=dword:00000040
"Big"=dword:FFFFFFFE
"Short"=dword:1f
"TooLong"=dword:100000000
"NotHex"=dword:0000004g
"Path"="C:\\Program Files\\Korvo"
"Quoted"="say \"hi\""
"Empty"=""
"Binary"=hex:01,02
"Twice"=dword:00000001
"Twice"=dword:00000002
  "Indented" = dword:00000003
@="default text"
;"Commented"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Korvo Imaging\config\{EC2AEEF1-F414-405D-99B6-E61A82772719}]
"GUID"="{938B83FD-B24B-4D7D-BD7A-5E7C31B1CBEF}"
"Input"=dword:00000001

[HKEY_CURRENT_USER\SOFTWARE\Korvo Imaging]
"UserOnly"=dword:00000005
)";

// The path carries no hive; the cases show that only the HKEY_LOCAL_MACHINE section answers it.
constexpr const char *kKey = "SOFTWARE\\Korvo Imaging";
// A subkey whose "Input" value does not show up under kKey, so a key's values do not include those
// of its subkeys.
constexpr const char *kConfigKey = "SOFTWARE\\Korvo Imaging\\config\\{EC2AEEF1-F414-405D-99B6-E61A82772719}";

struct DwordCase {
    const char *key;
    const char *value;
    // nullopt means the read must find nothing.
    std::optional<uint32_t> expected;
};

class RegistryDwordTest : public ::testing::TestWithParam<DwordCase> {};

// dir_ is declared before env_, so it exists when env_'s initializer asks it for the file path,
// and env_ is restored before the directory is removed.
class RegistryFile {
public:
    explicit RegistryFile(const std::string &content) : env_("KORVO_REGISTRY", dir_.File("korvo.reg")) {
        Write(content);
    }
    // Binary mode writes CR LF, byte order marks and UTF-16 bytes unchanged. The temporary stream
    // closes at the end of the statement, so the file is complete before the next read.
    void Write(const std::string &content) { std::ofstream(dir_.File("korvo.reg"), std::ios::binary) << content; }

private:
    test::TempDir dir_;
    test::ScopedEnv env_;
};

TEST_P(RegistryDwordTest, ReadsTheValueOfTheKey) {
    RegistryFile file(kFile);
    EXPECT_EQ(ReadRegistryDword(GetParam().key, GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryDwordTest,
    ::testing::Values(DwordCase{kKey, "ForceXIO2000Payload", 0x40}, DwordCase{kKey, "Big", 0xFFFFFFFE},
                      DwordCase{kKey, "Short", 0x1F},
                      // Names of keys and values compare without regard to case.
                      DwordCase{"software\\KORVO imaging", "forcexio2000payload", 0x40}, DwordCase{kKey, "Twice", 2},
                      DwordCase{kKey, "Indented", 3}, DwordCase{kConfigKey, "Input", 1},
                      // Missing values, other types, malformed data, comments, other keys.
                      DwordCase{kKey, "Missing", std::nullopt}, DwordCase{kKey, "Path", std::nullopt},
                      DwordCase{kKey, "Binary", std::nullopt}, DwordCase{kKey, "TooLong", std::nullopt},
                      DwordCase{kKey, "NotHex", std::nullopt}, DwordCase{kKey, "Commented", std::nullopt},
                      DwordCase{kKey, "Input", std::nullopt}, DwordCase{"SOFTWARE\\Missing", "Input", std::nullopt},
                      DwordCase{kKey, "UserOnly", std::nullopt}));

struct StringCase {
    const char *key;
    const char *value;
    std::optional<std::string> expected;
};

class RegistryStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(RegistryStringTest, ReadsTheValueOfTheKey) {
    RegistryFile file(kFile);
    EXPECT_EQ(ReadRegistryString(GetParam().key, GetParam().value), GetParam().expected);
}

// An empty value name reads the @ default value, "guid" shows value names compare without case,
// and a dword value read as a string gives nothing.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryStringTest,
                         ::testing::Values(StringCase{kKey, "Path", "C:\\Program Files\\Korvo"},
                                           StringCase{kKey, "Quoted", "say \"hi\""}, StringCase{kKey, "Empty", ""},
                                           StringCase{kKey, "", "default text"},
                                           StringCase{kConfigKey, "guid", "{938B83FD-B24B-4D7D-BD7A-5E7C31B1CBEF}"},
                                           StringCase{kKey, "ForceXIO2000Payload", std::nullopt},
                                           StringCase{kKey, "Missing", std::nullopt}));

// The variable points into an empty directory, so the file is absent and every read answers
// nullopt instead of failing.
TEST(RegistryTest, AMissingFileHoldsNoKeys) {
    test::TempDir dir;
    test::ScopedEnv env("KORVO_REGISTRY", dir.File("absent.reg"));
    EXPECT_EQ(ReadRegistryDword(kKey, "ForceXIO2000Payload"), std::nullopt);
    EXPECT_EQ(ReadRegistryString(kKey, "Path"), std::nullopt);
}

// The same export as plain UTF-8, UTF-8 with a byte order mark, and UTF-16LE with one. Each must
// yield the UTF-8 bytes of "café", so UTF-16 text comes back converted to UTF-8.
TEST(RegistryTest, ReadsAnExportOfTheRegistryEditorInUtf16) {
    std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvo Imaging]\r\n"
        "\"Name\"=\"caf\xC3\xA9\"\r\n\"ForceXIO2000Payload\"=dword:00000020\r\n";
    std::u16string wide =
        u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvo Imaging]\r\n"
        u"\"Name\"=\"caf\u00E9\"\r\n\"ForceXIO2000Payload\"=dword:00000020\r\n";
    // The UTF-16LE byte order mark, followed by each code unit with its low byte first; 'é'
    // (U+00E9) becomes E9 00.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : wide) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    for (const std::string &content : {text, "\xEF\xBB\xBF" + text, bytes}) {
        RegistryFile file(content);
        EXPECT_EQ(ReadRegistryDword(kKey, "ForceXIO2000Payload"), 0x20u);
        EXPECT_EQ(ReadRegistryString(kKey, "Name"), "caf\xC3\xA9");
    }
}

// A value changed between two calls is seen by the second call, so no result is cached from one
// read to the next.
TEST(RegistryTest, ReadsTheFileAnewAtEachCall) {
    RegistryFile file("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvo Imaging]\n\"Value\"=dword:00000001\n");
    EXPECT_EQ(ReadRegistryDword(kKey, "Value"), 1u);
    file.Write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvo Imaging]\n\"Value\"=dword:00000002\n");
    EXPECT_EQ(ReadRegistryDword(kKey, "Value"), 2u);
}

}  // namespace
}  // namespace korvo::platform
