#pragma once
// Tells protected package data from anything else by its 32-byte prologue.

#include <filesystem>

#include "plugins/crypto/data_stream.h"

namespace tcv::crypto::scheme {

// False below 32 bytes. Otherwise reads the prologue from offset 0 and puts the position back; true
// when it carries the format's identifier and supported version. A stream that delivers fewer bytes
// than its length promised throws std::runtime_error("Invalid prologue data").
bool is_protected_stream(DataStream &stream);

// Opens the file (std::ios_base::failure when it cannot be opened) and applies the stream test.
bool is_protected_file(const std::filesystem::path &path);

} // namespace tcv::crypto::scheme
