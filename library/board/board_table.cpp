/*
 * Fills the model-code table on first use and answers lookups from it. Scan opens each driver
 * device number in turn until one fails to open, recording its model code or 0 when the read
 * fails; DeviceNumber and Count then search those entries under the same mutex.
 */
#include "board/board_table.h"

#include "board/eeprom.h"

#include <korvo_wire/dsp_space.h>

namespace korvo {

void BoardTable::Scan() {
    platform::MutexLock guard(moduleMutex_);
    if (!scanPending_) return;
    // The scan uses a channel of its own, never a board's.
    ComPtr<IKernelInterface2> channel;
    if (Failed(CreateKernelInterface(IID_IKernelInterface2, channel.put_void()))) return;
    for (int i = 0; i < kMaxBoards; ++i) {
        // Device numbers are taken as dense from 0: the first one that fails to open ends the
        // scan, and later entries keep -1.
        if (Failed(channel->Open(uint32_t(i)))) break;
        uint16_t model = 0;
        if (Failed(ReadEepromWord(channel.get(), wire::eeprom::kModelCode, &model))) model = 0;
        channel->Close();
        entries_[size_t(i)] = model;
    }
    scanPending_ = false;
}

int32_t BoardTable::DeviceNumber(int32_t index, int32_t modelCode) {
    Scan();
    platform::MutexLock guard(moduleMutex_);
    int32_t seen = 0;
    for (int i = 0; i < kMaxBoards; ++i) {
        int32_t entry = entries_[size_t(i)];
        if (entry != modelCode && entry != 0) continue;
        // index counts from 0: with entries 7, 0, 7 and modelCode 7, index 1 returns 1, because an
        // entry of 0 counts for every model.
        if (++seen == index + 1) return i;
    }
    return -1;
}

uint32_t BoardTable::Count(int32_t modelCode) {
    Scan();
    platform::MutexLock guard(moduleMutex_);
    uint32_t count = 0;
    for (int32_t entry : entries_)
        if (entry == modelCode) ++count;
    return count;
}

}  // namespace korvo
