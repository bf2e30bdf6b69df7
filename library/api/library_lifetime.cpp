// What the library sets up when it is loaded into a process and takes down when it is
// unloaded, in that order.
#include "api/device_handlers.h"
#include "board/board_table.h"
#include "capture/codec_plugins.h"
#include "core/handle_manager.h"
#include "driver/device_memory.h"
#include "sources/source_config_store.h"

namespace korvo {
namespace {

// Plain pointers: these live from the load to the unload hook, not by static destructors.
CodecPlugins *codecPlugins;
CHandleManager *handleTable;
SourceConfigStore *sourceConfigs;
DeviceMemoryManager *deviceMemory;
DeviceHandlerRegistry *deviceHandlers;
BoardTable *boardTable;

__attribute__((constructor)) void AttachProcess() {
    codecPlugins = new CodecPlugins;
    handleTable = new CHandleManager;
    sourceConfigs = new SourceConfigStore;
    deviceMemory = new DeviceMemoryManager;
    deviceMemory->OpenLegacyDevice();
    deviceMemory->LoadBlocks();
    deviceHandlers = new DeviceHandlerRegistry;
    boardTable = new BoardTable;
}

__attribute__((destructor)) void DetachProcess() {
    delete std::exchange(boardTable, nullptr);
    delete std::exchange(handleTable, nullptr);
    delete std::exchange(sourceConfigs, nullptr);
    delete std::exchange(deviceMemory, nullptr);
    delete std::exchange(deviceHandlers, nullptr);
    // Last: objects a plug-in made may still be named by handles until the table goes.
    delete std::exchange(codecPlugins, nullptr);
}

}  // namespace

const CodecPlugins &Codecs() { return *codecPlugins; }
CHandleManager &HandleTable() { return *handleTable; }
SourceConfigStore &SourceConfigs() { return *sourceConfigs; }
DeviceMemoryManager &DeviceMemory() { return *deviceMemory; }
DeviceHandlerRegistry &DeviceHandlers() { return *deviceHandlers; }
BoardTable &Boards() { return *boardTable; }

}  // namespace korvo
