// Device types: which object a device type GUID stands for, the model enumeration order,
// and device handles with their source tables.
#pragma once

#include "core/com.h"

#include <korvo_wire/models.h>

#include <iterator>

namespace korvo {

inline constexpr uint32_t kModelCount = uint32_t(std::size(wire::kModels));

// The device type of a model index, in the model table's order (Alder, Birch, Cedar, Birch HD).
const GUID &ModelDeviceType(uint32_t modelIndex);

// A new device object for the type, with one reference in `object`.
HRESULT CreateDeviceObject(const GUID &type, IUnknown **object);

// Fills `record` for one model index as enumeration reports it; false when the model's
// object cannot be made.
bool DescribeModel(uint32_t modelIndex, KvDeviceRecord &record);

// A device handle (with its source table) for an object this adopts, or 0.
KvHandle CreateDeviceHandle(IUnknown *object);
// Creates the object for `type` and its handle, or 0.
KvHandle CreateDeviceHandle(const GUID &type);

}  // namespace korvo
