// Forces the PCI Express maximum payload size of the bridge in front of the DSP, when the
// machine's registry asks for it.
#pragma once

#include "driver/kernel_interface.h"

namespace korvo {

HRESULT ApplyPayloadOverride(IKernelInterface *channel);

}  // namespace korvo
