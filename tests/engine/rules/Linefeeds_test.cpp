#include "engine/rules/Linefeeds.h"

#include <algorithm>
#include <random>
#include <string>

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

// Every way counts what the bytes hold, whatever the length and the alignment of the run,
// with LFs rare, dense, or in every byte for longer than a byte of a vector step can
// count (255 steps).
TEST(Linefeeds, EveryWayCountsEveryLineFeed) {
  std::mt19937 random(3);
  const auto bytes = [&](std::size_t size, unsigned oneIn) {
    std::string made(size, 'a');
    for (char& c : made)
      if (random() % oneIn == 0) c = '\n';
    return made;
  };
  const std::string runs[] = {bytes(5000, 1),
                              bytes(5000, 2),
                              bytes(20000, 40),
                              bytes(9000, 1000),
                              std::string(255 * 32 + 100, '\n'),
                              std::string(255 * 16 + 1, '\n') + "x"};
  for (const TVectorWay way : test::VectorWays()) {
    for (const std::string& run : runs) {
      // Every start within a step and every length up to a few steps, then the whole run
      // from every start within a step.
      for (std::size_t from = 0; from < 33; ++from) {
        for (std::size_t size = 0; size < 100; ++size) {
          const std::string_view part = std::string_view(run).substr(from, size);
          ASSERT_EQ(CountLineFeeds(part, way), std::count(part.begin(), part.end(), '\n'))
              << "way " << static_cast<int>(way) << " from " << from << " size " << size;
        }
        const std::string_view rest = std::string_view(run).substr(from);
        ASSERT_EQ(CountLineFeeds(rest, way), std::count(rest.begin(), rest.end(), '\n'))
            << "way " << static_cast<int>(way) << " from " << from << " of " << run.size();
      }
    }
    EXPECT_EQ(CountLineFeeds(std::string_view(), way), 0);
  }
}

}  // namespace
}  // namespace qln
