#include "platform/Codepage.h"

#include "gtest/gtest.h"

namespace qln {
namespace {

TEST(Codepage, EveryAnsiByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::u16string text;
  EXPECT_TRUE(DecodeAnsi(all, text));
  ASSERT_EQ(text.size(), 256u);
  std::string back;
  EncodeAnsi(text, back);
  EXPECT_EQ(back, all);
}

}  // namespace
}  // namespace qln
