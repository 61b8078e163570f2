// SHA-256 of bytes and of files, by Nettle.
#include "sha256.h"

#include <nettle/sha2.h>

#include <array>
#include <cstdint>
#include <fstream>

namespace libc_compare {

namespace {

std::string hex_digest(sha256_ctx& ctx)
{
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&ctx, digest.size(), digest.data());
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : digest) {
        // High half first, and a leading zero is kept: 0x0a becomes "0a", so the text has 64
        // digits.
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

}  // namespace

std::string sha256_hex(std::string_view bytes)
{
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    return hex_digest(ctx);
}

std::optional<std::string> file_sha256(const std::string& path)
{
    // Binary mode, so that no newline translation changes the bytes hashed.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    sha256_ctx ctx;
    sha256_init(&ctx);
    std::array<char, 1 << 16> buffer{};
    // A short last read fails yet leaves bytes that gcount() counts: 70000 bytes come as 65536,
    // then 4464.
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
        sha256_update(&ctx, static_cast<std::size_t>(in.gcount()), reinterpret_cast<const std::uint8_t*>(buffer.data()));
    // Plain end of file does not set badbit; a read error does, and a digest of only part of the
    // file is not returned.
    if (in.bad())
        return std::nullopt;
    return hex_digest(ctx);
}

}  // namespace libc_compare
