#pragma once
// A raw deflate stream (no zlib header), as zip entries hold it, for tests
// that build archives or compare inflaters. Header-only: the tests that use it
// link zlib themselves.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace plumora::testkit {

inline std::vector<std::uint8_t> RawDeflate(const std::vector<std::uint8_t>& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace plumora::testkit
