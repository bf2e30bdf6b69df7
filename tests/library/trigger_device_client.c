/* A C application that reaches a board's trigger lines through their interface rather than the
 * exports: it opens Alder board 0, switches relay line 13 on through ITriggerDevice and prints
 * what the interface answers, as "count=N caps=C level=L". Exits 1 when a call fails. */
#include <korvo/korvo.h>

#include <stdio.h>

int main(void) {
    KvHandle board = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ITriggerDevice *lines = NULL;
    if (!board || kvGetInterfaceFromHandle(board, &IID_ITriggerDevice, (void **)&lines) != 0 || !lines) return 1;
    int32_t count = 0;
    uint32_t caps = 0, level = 0;
    const int failed = lines->lpVtbl->GetTriggerCount(lines, &count) < 0 ||
                       lines->lpVtbl->GetTriggerCaps(lines, 13, &caps) < 0 ||
                       lines->lpVtbl->SetTriggerState(lines, 13, KV_TRIGGER_HIGH, -1, -1, -1, 0) < 0 ||
                       lines->lpVtbl->GetTriggerState(lines, 13, &level) < 0;
    lines->lpVtbl->Release(lines);
    kvCloseDevice(board);
    if (failed) return 1;
    printf("count=%d caps=%u level=%u\n", (int)count, (unsigned)caps, (unsigned)level);
    return 0;
}
