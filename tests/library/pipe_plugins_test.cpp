// The codec plug-in as a process meets it: a fake libkvcodec.so that the library path offers
// is loaded with the library and asked for every pipe the board does not make (a GUID of its
// own, or a board pipe when every slot is taken); one without the entry is unloaded; without
// one, those pipes are refused. The process is pipe_plugin_client; the fakes are in plugins/.
#include "emulator_process.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

struct PluginCase {
    const char *name;
    const char *folder;  // what LD_LIBRARY_PATH names
    const char *said;    // the client's output, the fake's lines among it
};

const PluginCase kCases[] = {
    {"a plug-in that makes pipes", KORVO_PIPE_MAKING_PLUGIN_DIR,
     "fake loaded: yes\n"
     "plugin asked for 0C0DEC01\n"
     "plugin params 8 0102030405060708\n"
     "plug-in pipe: plug-in pipe\n"
     "plugin released 0C0DEC01\n"
     "plugin asked for 0BADF00D\n"
     "refused pipe: none\n"
     "plugin asked for 0C0DEC01\n"
     "plugin params 4 d0bad0ba\n"
     "plugin released 0C0DEC01\n"
     "refused payload: none\n"
     "board pipe: board pipe\n"
     "plugin asked for 0B3AFBFF\n"
     "plugin params 4 02000000\n"
     "board pipe, no slot free: plug-in pipe\n"
     "plugin released 0B3AFBFF\n"},
    {"a module without the entry", KORVO_PLUGIN_WITHOUT_ENTRY_DIR,
     "fake loaded: no\n"
     "plug-in pipe: none\n"
     "refused pipe: none\n"
     "refused payload: none\n"
     "board pipe: board pipe\n"
     "board pipe, no slot free: none\n"},
    {"no plug-in", KORVO_NO_PLUGIN_DIR,
     "fake loaded: no\n"
     "plug-in pipe: none\n"
     "refused pipe: none\n"
     "refused payload: none\n"
     "board pipe: board pipe\n"
     "board pipe, no slot free: none\n"},
};

TEST(PipePlugins, PipesTheBoardDoesNotMakeComeFromThePlugInTheLibraryPathOffers) {
    korvo::test::RunningEmulator emulator({"--boards", "alder:2"});
    for (const PluginCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string command =
            std::string("LD_LIBRARY_PATH=") + c.folder + " " + KORVO_PIPE_PLUGIN_CLIENT_PATH + " " + c.folder;
        FILE *client = popen(command.c_str(), "r");
        ASSERT_NE(client, nullptr);
        std::string said;
        char chunk[256];
        while (size_t n = std::fread(chunk, 1, sizeof chunk, client)) said.append(chunk, n);
        EXPECT_EQ(pclose(client), 0);
        EXPECT_EQ(said, c.said);
    }
}

}  // namespace
