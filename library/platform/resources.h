// The library's resources: data images by number, linked into the library. A translation
// unit that carries an image registers it while the program starts:
//
//   static const korvo::platform::ResourceRegistration registration{102, kDspProgram};
#pragma once

#include <cstdint>
#include <span>

namespace korvo::platform {

// Empty when no image has the number.
std::span<const uint8_t> FindResource(int id);

struct ResourceRegistration {
    // The first image registered under a number is the one found.
    ResourceRegistration(int id, std::span<const uint8_t> data);
};

}  // namespace korvo::platform
