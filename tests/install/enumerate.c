/* An application of the installed library, in plain C: lists the board models and reads a
 * built-in source configuration by its public name. */
#include <korvo/korvo.h>

#include <stdio.h>

int main(void) {
    KvVersionInfo version;
    if (kvGetVersionInfo(&version) != 0 || version.version != 0x00090001) return 1;
    int cursor = 0, models = 0;
    KvDeviceRecord record;
    while (kvEnumDevices(&cursor, &record) == 0) ++models;
    printf("models=%d\n", models);
    KvSourceConfig composite;
    if (kvGetSourceConfiguration(&KV_SOURCE_CONFIG_COMPOSITE_NTSC, &composite) != 0 || composite.width != 720 ||
        composite.height != 480)
        return 1;
    return models == 4 && cursor == -1 ? 0 : 1;
}
