#pragma once
// Verifies a plug-in file against the BLAKE3 digest its private manifest records.

#include "core/model/dom/plugin.h"

namespace tcv::plugins {

// True when the file exists and the BLAKE3 digest of its whole content equals the Base64 digest
// of the entry; false otherwise, with the reason logged. Never throws.
bool verify_checksum(const dom::FileChecksum &checksum);

} // namespace tcv::plugins
