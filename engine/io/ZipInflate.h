#pragma once
// Raw deflate (no zlib header, no check value): the one part of reading a zip
// archive that differs per build. The desktop inflates with zlib
// (ZipInflateZlib.cpp), the web build with stb's inflate
// (web/io/ZipInflateStb.cpp); ZipArchive.cpp does everything else on both.
//
// \threadsafety pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <span>

namespace plumora {

// Inflates the deflate stream `in` into `out`.
// \returns true when the stream is whole and unpacks to exactly out.size()
// bytes; false when it is broken, cut short, or unpacks to more or fewer.
bool InflateExact(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

// The first out.size() bytes of the stream `in`, listed as unpacking to `size`
// bytes in all. zlib stops once `out` is full; stb unpacks the whole stream
// (`size` bytes of room) to reach them.
// \returns how many bytes were written: out.size(), or fewer when the stream
// ends, breaks or runs out of input first.
std::size_t InflateHead(std::span<const std::uint8_t> in, std::uint64_t size, std::span<std::uint8_t> out);

}  // namespace plumora
