#include "bridge/host_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/input_limits.h"

namespace kestrav::bridge {
namespace {

// Pieces of distinct letters, so that a head taken from the wrong place shows.
std::vector<std::string> pieces_of(const std::vector<std::size_t>& sizes) {
  std::vector<std::string> pieces;
  for (std::size_t size : sizes) {
    pieces.emplace_back(size, static_cast<char>('a' + pieces.size() % 26));
  }
  return pieces;
}

TEST(HostMessagePieces, GathersUpToTheBoundAndKeepsOnlyTheHeadPastIt) {
  const std::size_t mib = 1024 * 1024;
  const std::size_t head = kHostMessageHead;
  struct Case {
    std::vector<std::size_t> sizes;
    bool cut;
    std::size_t wanted;  // how many pieces were taken before the bound
  };
  const Case cases[] = {
      {{2, 1, 3}, false, 3},
      {{0}, false, 1},
      {std::vector<std::size_t>(16, mib), false, 16},
      {{kMaxJsonText - 1, 1}, false, 2},
      {{kMaxJsonText - 1, 2, 5}, true, 1},
      {{kMaxJsonText + 1, 5}, true, 0},
      {{head / 2, kMaxJsonText}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.sizes));
    const auto pieces = pieces_of(c.sizes);
    std::string whole;
    HostMessagePieces gathered;
    std::size_t wanted = 0;
    for (const auto& piece : pieces) {
      whole += piece;
      wanted += gathered.add(piece) ? 1 : 0;
    }
    EXPECT_EQ(wanted, c.wanted);
    HostMessage message = std::move(gathered).take();
    EXPECT_EQ(message.cut, c.cut);
    EXPECT_EQ(*message.text, c.cut ? whole.substr(0, head) : whole);
  }
}

}  // namespace
}  // namespace kestrav::bridge
