// The board's trigger lines as ITriggerDevice: every model has them. The lines and the
// callback are kept by their own objects; this file hands them the board's commands and
// peripheral registers, and the trigger events its service thread takes.
#include "board/dm642.h"

#include <korvo_wire/models.h>

namespace korvo {
namespace {

// The Cedar variant whose strobe lines take the alternative trigger command.
constexpr uint32_t kCedarAlternativeTriggerVariant = 2;

class BoardTriggerPort final : public TriggerPort {
public:
    BoardTriggerPort(CDM642 &board, bool alternativeStrobes) : board_(board), alternativeStrobes_(alternativeStrobes) {}

    HRESULT Send(uint32_t command, const void *parameters, uint32_t length, void *reply, uint32_t replyLength,
                 uint32_t timeoutMs, int32_t *status) override {
        uint32_t result = 0;
        HRESULT hr = board_.SendCommand(command, parameters, length, reply, replyLength, timeoutMs, 0,
                                        status ? &result : nullptr);
        if (status) *status = int32_t(result);
        return hr;
    }
    void WritePeripheral(uint32_t bus, uint32_t reg, uint16_t value) override {
        board_.PeripheralAccess(bus, reg, 0, 1, &value, nullptr);
    }
    bool StrobesByAlternativeCommand() const override { return alternativeStrobes_; }

private:
    CDM642 &board_;
    bool alternativeStrobes_;
};

}  // namespace

bool CDM642::StrobesByAlternativeTriggerCommand() const {
    return GetModelCode() == wire::kModelCedar && BoardVariant() == kCedarAlternativeTriggerVariant;
}

HRESULT CDM642::GetTriggerCount(int32_t *count) {
    BoardTriggerPort port(*this, StrobesByAlternativeTriggerCommand());
    return TriggerLines::Count(port, count);
}

HRESULT CDM642::GetTriggerCaps(int32_t line, uint32_t *caps) {
    BoardTriggerPort port(*this, StrobesByAlternativeTriggerCommand());
    return TriggerLines::Caps(port, line, caps);
}

HRESULT CDM642::SetTriggerState(int32_t line, int32_t state, int32_t x1, int32_t x2, int32_t x3, int32_t x4) {
    if (!triggerLines_) return E_FAIL;  // not open
    BoardTriggerPort port(*this, StrobesByAlternativeTriggerCommand());
    return triggerLines_->SetState(port, line, state, {x1, x2, x3, x4});
}

HRESULT CDM642::GetTriggerState(int32_t line, uint32_t *state) {
    if (!triggerLines_) return E_FAIL;  // not open
    BoardTriggerPort port(*this, StrobesByAlternativeTriggerCommand());
    return triggerLines_->GetState(port, line, state);
}

HRESULT CDM642::SetTriggerCallback(IUnknown *container) { return triggerCallback_.Install(container); }

void CDM642::ReadTriggerInputCount() {
    // Whether the program answered is not looked at: without an answer no line is reported.
    int32_t count = 0;
    GetTriggerCount(&count);
    triggerInputCount_ = count;
}

void CDM642::OnTriggerEvent(const wire::TriggerEvent &event) { triggerCallback_.Dispatch(event, triggerInputCount_); }

}  // namespace korvo
