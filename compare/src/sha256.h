// SHA-256 of a file, as the matrix's records name their transcripts by it (Nettle's sha256).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace libc_compare {

// The digest of `bytes` in lower-case hex.
std::string sha256_hex(std::string_view bytes);

// The digest of the file's bytes in lower-case hex, or nullopt where it cannot be read.
std::optional<std::string> file_sha256(const std::string& path);

}  // namespace libc_compare
