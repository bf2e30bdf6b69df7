/*
 * Checks DynamicLibrary: how FileName maps a module name to the file it loads, that Load finds a
 * test module by bare name and by path and resolves its symbols, that dropping the object unloads
 * the module, and that missing modules give an empty result.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace korvo::platform {
namespace {

struct NameCase {
    const char *given;
    const char *loaded;
};

class ModuleNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ModuleNameTest, BareModuleNamesAreLookedForAsSharedObjects) {
    EXPECT_EQ(DynamicLibrary::FileName(GetParam().given), GetParam().loaded);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleNameTest,
                         ::testing::Values(NameCase{"kvcodec.dll", "libkvcodec.so"},
                                           NameCase{"ksproxy.ax", "libksproxy.so"}, NameCase{"ddraw", "libddraw.so"},
                                           NameCase{"libz.so", "libz.so"}, NameCase{"libz.so.1", "libz.so.1"},
                                           NameCase{"/opt/korvo/handler.dll", "/opt/korvo/handler.dll"},
                                           NameCase{"./handler.so", "./handler.so"}));

// Casts the untyped symbol address to the module's int() function; the result is null when the
// symbol is absent.
int (*Answer(const DynamicLibrary &library))() {
    return reinterpret_cast<int (*)()>(library.Symbol("korvo_test_module_answer"));
}

TEST(DynamicLibraryTest, LoadsByModuleNameAndByPathAndFindsSymbols) {
    for (const char *name : {"korvo_test_module.dll", KORVO_TEST_MODULE_PATH}) {
        SCOPED_TRACE(name);
        auto library = DynamicLibrary::Load(name);
        ASSERT_TRUE(library);
        auto answer = Answer(*library);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(library->Symbol("korvo_test_module_missing"), nullptr);
    }
}

TEST(DynamicLibraryTest, UnloadsWhenDropped) {
    auto library = DynamicLibrary::Load(KORVO_TEST_MODULE_PATH);
    ASSERT_TRUE(library);
    // RTLD_NOLOAD returns a handle only for a library that is already loaded, so it probes without
    // loading. The probe's own reference is closed at once so it cannot keep the module loaded
    // after reset.
    void *probe = dlopen(KORVO_TEST_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(probe, nullptr);
    dlclose(probe);
    library.reset();
    EXPECT_EQ(dlopen(KORVO_TEST_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(DynamicLibraryTest, AMissingModuleIsNotLoaded) {
    EXPECT_FALSE(DynamicLibrary::Load("korvo_no_such_module.dll"));
    EXPECT_FALSE(DynamicLibrary::Load("/nonexistent/libkorvo_no_such_module.so"));
}

}  // namespace
}  // namespace korvo::platform
