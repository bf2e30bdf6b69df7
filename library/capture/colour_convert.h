// Host colour conversion between the YUV formats the boards deliver and the RGB formats
// applications show and save (kvColorspaceConvert): which format pairs exist, how an image of
// each is laid out, and which instruction set converts it.
#pragma once

#include <vector>

namespace korvo::colour {

// The instruction-set paths, slowest first. Every path gives the same bytes.
enum class Path { Plain, Avx2, Avx512 };

// The paths this processor runs, slowest first (Plain always).
std::vector<Path> PathsThisProcessorRuns();
const char *PathName(Path path);

// Converts as kvColorspaceConvert does, on the fastest path this processor runs.
int Convert(int sourceFormat, const void *source, int width, int height, int destinationFormat, void *destination);
// The same on `path`, which this processor must run (tests and benchmarks compare them).
int ConvertOn(Path path, int sourceFormat, const void *source, int width, int height, int destinationFormat,
              void *destination);

}  // namespace korvo::colour
