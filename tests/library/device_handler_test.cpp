// Device types supplied by a handler module that the application registers.
#include <korvo/korvo.h>

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

constexpr GUID kOwnDeviceType = {0x0C0FFEE0, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44}};

struct Counts {
    int opens = 0, closes = 0, index = 0;
};

Counts HandlerCounts() {
    // The same module the library loaded: dlopen hands back the loaded instance.
    void *module = dlopen(KORVO_TEST_HANDLER_PATH, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(module, nullptr);
    Counts counts;
    if (!module) return counts;
    auto read = reinterpret_cast<void (*)(int *, int *, int *)>(dlsym(module, "HandlerCounts"));
    read(&counts.opens, &counts.closes, &counts.index);
    dlclose(module);
    return counts;
}

TEST(DeviceHandler, RegisteredModuleCreatesDevicesOfItsOwnType) {
    ASSERT_EQ(kvOpenDevice(&kOwnDeviceType, 0), 0u);  // nobody knows the type yet
    ASSERT_EQ(kvRegisterDeviceHandlerA(KORVO_TEST_HANDLER_PATH), 0);

    KvHandle device = kvOpenDevice(&kOwnDeviceType, 3);
    ASSERT_NE(device, 0u);
    Counts counts = HandlerCounts();
    EXPECT_EQ(counts.opens, 1);
    EXPECT_EQ(counts.index, 3);
    EXPECT_EQ(kvCapture(device, 1), 0);
    EXPECT_EQ(kvCloseDevice(device), 0);
    EXPECT_EQ(HandlerCounts().closes, 1);

    // A type the handler does not know still fails.
    const GUID other = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(kvOpenDevice(&other, 0), 0u);
}

TEST(DeviceHandler, WideRegistrationAndOpenExThroughTheHandler) {
    std::u16string path;
    for (const char *p = KORVO_TEST_HANDLER_PATH; *p; ++p) path.push_back(char16_t(*p));
    ASSERT_EQ(kvRegisterDeviceHandlerW(path.c_str()), 0);
    // A handler's objects may take OpenEx; this one does not implement IBaseDevice3.
    uint32_t parameters[4] = {sizeof parameters};
    EXPECT_EQ(kvOpenDeviceEx(&kOwnDeviceType, parameters), 0u);
}

}  // namespace
