#pragma once
// Manifest files on disk: one JSON document per file, written through a temporary file with the
// old content parked as "<name>.bak" meanwhile, and read back from that backup when the file
// itself is damaged.

#include <filesystem>

#include <nlohmann/json.hpp>

namespace tcv::dom {

// Serialises the value (indent above 0: pretty with that many spaces per level; 0: compact) as
// UTF-8 without escapes and writes it safely. Throws the JSON library's error for text that is
// not UTF-8 and the write errors of the safe write; the target is untouched by a failed
// serialisation.
void write_json_file(const nlohmann::json &value, const std::filesystem::path &file, int indent);

// Parses the whole file as one JSON value, bounded as tcv::read_bounded_json_file bounds it. When
// that fails for any reason the backup is tried; when the backup fails too, the file's own error is
// raised: std::ios_base::failure for a file that is missing, not a regular file or too large, the
// JSON library's parse error for text that is not JSON or nested too deep.
nlohmann::json read_json_file(const std::filesystem::path &file);

} // namespace tcv::dom
