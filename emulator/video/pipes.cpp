#include "video/pipes.h"

#include <algorithm>
#include <iterator>

namespace korvo::emulator {

using namespace wire;

std::optional<PipeKind> PipeKindOf(uint32_t code) {
    struct Entry {
        uint32_t code;
        PipeKind kind;
    };
    static constexpr Entry kPipes[] = {
        {kPipeCode1, PipeKind::kPassThrough},           {kPipeCode2, PipeKind::kPassThrough},
        {kPipeCode3, PipeKind::kPassThrough},           {kPipeCodeBayer, PipeKind::kBayer},
        {kPipeCodeVideoOutput, PipeKind::kVideoOutput}, {kPipeCode8, PipeKind::kPassThrough},
        {kPipeCode9, PipeKind::kPassThrough},           {kPipeCodeRegion, PipeKind::kRegion},
        {kPipeCode12, PipeKind::kPassThrough},          {kPipeCode13, PipeKind::kPassThrough},
        {kPipeCode14, PipeKind::kPassThrough},
    };
    const Entry *found = std::ranges::find(kPipes, code, &Entry::code);
    if (found == std::end(kPipes)) return std::nullopt;
    return found->kind;
}

}  // namespace korvo::emulator
