// The standard streams' buffers: output across the buffer's edge, a failing sink, and input
// blocks that end, fail, or hand out fewer bytes than asked for.
#include "platform/stream_buffers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace degcalc::platform {
namespace {

struct RecordingSink final : ByteSink {
  std::vector<std::string> writes;
  int failure = 0;  // the errno every write fails with, 0 for none
  int write(const std::uint8_t* bytes, std::size_t count) override {
    writes.emplace_back(reinterpret_cast<const char*>(bytes), count);
    return failure;
  }
};

std::string pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += char('a' + i % 26);
  return s;
}

// Pieces that fill the buffer exactly, cross its edge, or are larger than it: the sink sees
// every byte once, in order, in writes no larger than the buffer.
TEST(OutputBuffer, BytesArriveInOrderAcrossTheEdge) {
  const std::size_t sizes[][3] = {{OutputBuffer::capacity, 1, 0},
                                  {OutputBuffer::capacity - 1, 2, 5},
                                  {3 * OutputBuffer::capacity + 7, 0, 1},
                                  {1, OutputBuffer::capacity, OutputBuffer::capacity}};
  for (const auto& pieces : sizes) {
    RecordingSink sink;
    OutputBuffer buffer(sink);
    std::string all;
    for (std::size_t n : pieces) {
      const std::string piece = pattern(n + all.size()).substr(all.size());
      buffer.write(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
      all += piece;
    }
    buffer.flush();
    std::string seen;
    for (const std::string& w : sink.writes) {
      EXPECT_LE(w.size(), OutputBuffer::capacity);
      EXPECT_FALSE(w.empty());
      seen += w;
    }
    EXPECT_EQ(seen, all) << pieces[0] << " " << pieces[1] << " " << pieces[2];
  }
}

// A failed write loses its bytes and nothing else: they are not written again.
TEST(OutputBuffer, FailedWriteIsNotRepeated) {
  RecordingSink sink;
  OutputBuffer buffer(sink);
  sink.failure = 32;
  buffer.write(reinterpret_cast<const std::uint8_t*>("lost"), 4);
  buffer.flush();
  sink.failure = 0;
  buffer.write(reinterpret_cast<const std::uint8_t*>("kept"), 4);
  buffer.flush();
  buffer.flush();
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.writes[1], "kept");
}

// Each refill hands over what the source gave: bytes (fewer than asked for), the end, a
// failure; a refill comes only once the bytes held are used up.
TEST(InputBuffer, RefillsGiveBytesEndAndFailure) {
  std::array<std::uint8_t, 8> block{};
  InputBuffer buffer(block);
  const std::vector<std::pair<std::string, int>> refills = {{"ab", 0}, {"", 0}, {"", 5}, {"c", 0}};
  std::size_t next_refill = 0;
  std::vector<std::size_t> rooms;
  const auto refill = [&](std::uint8_t* into, std::size_t room) {
    rooms.push_back(room);
    const auto& [bytes, error] = refills.at(next_refill++);
    std::copy(bytes.begin(), bytes.end(), into);
    return StreamResult{bytes.size(), error};
  };
  const StdinByte expected[] = {{StdinByte::byte, 'a'}, {StdinByte::byte, 'b'}, {StdinByte::end, 0},
                                {StdinByte::failure, 0}, {StdinByte::byte, 'c'}};
  for (const StdinByte& want : expected) {
    const StdinByte got = buffer.read(block.size(), refill);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.value, want.value);
  }
  EXPECT_EQ(next_refill, refills.size());
  EXPECT_FALSE(buffer.holds_bytes());
  EXPECT_EQ(rooms, std::vector<std::size_t>(4, block.size()));
}

TEST(InputBuffer, BytesHeldAreWhatIsLeftOfTheBlock) {
  std::array<std::uint8_t, 8> block{};
  InputBuffer buffer(block);
  const auto refill = [](std::uint8_t* into, std::size_t) {
    for (int i = 0; i < 5; ++i) into[i] = std::uint8_t('0' + i);
    return StreamResult{5, 0};
  };
  EXPECT_EQ(buffer.read(block.size(), refill).value, '0');
  EXPECT_EQ(buffer.read(block.size(), refill).value, '1');
  EXPECT_EQ(buffer.bytes_held(), 3u);
  buffer.clear();
  EXPECT_FALSE(buffer.holds_bytes());
  EXPECT_EQ(buffer.read(block.size(), refill).value, '0');  // a fresh block
}

}  // namespace
}  // namespace degcalc::platform
