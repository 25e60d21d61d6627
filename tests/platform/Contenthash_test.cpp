#include "platform/Contenthash.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/Files.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

std::string HashOf(std::string_view bytes) {
  TContentHash hash;
  hash.Update(bytes);
  return hash.Hex();
}

TEST(ContentHash, KnownValuesAndPiecesMakeTheWhole) {
  // XXH3-128 of nothing, as the reference implementation gives it.
  EXPECT_EQ(HashOf(""), "99aa06d3014798d86001c324468d497f");
  const std::string text(1000000, 'q');
  TContentHash pieces;
  for (std::size_t at = 0; at < text.size(); at += 777) pieces.Update(std::string_view(text).substr(at, 777));
  EXPECT_EQ(pieces.Hex(), HashOf(text));
  EXPECT_EQ(pieces.Size(), text.size());
  EXPECT_NE(HashOf(text), HashOf(text.substr(1)));
  pieces.Reset();
  EXPECT_EQ(pieces.Hex(), HashOf(""));
  EXPECT_EQ(pieces.Size(), 0u);
}

// The writer hashes what reaches its file, small writes and large ones alike, and the
// reader's copy holds what was read: both equal a reading of the file afterwards.
TEST(ContentHash, WriterHashesAndReaderCopiesOnTheWay) {
  TTempDir dir;
  const std::string big(600 * 1024, 'b');
  TFileWriter writer;
  TContentHash written;
  writer.Hash = &written;
  ASSERT_TRUE(writer.Create(dir / "out"));
  for (int i = 0; i < 1000; ++i) writer.Write("line " + std::to_string(i) + "\n");
  writer.Write(big);
  writer.Write("tail");
  ASSERT_TRUE(writer.Close());
  const std::string content = ReadFile(dir / "out");
  EXPECT_EQ(written.Hex(), HashOf(content));
  EXPECT_EQ(written.Size(), content.size());

  TFileReader reader;
  TFileWriter copy;
  ASSERT_TRUE(reader.Open(dir / "out"));
  ASSERT_TRUE(copy.Create(dir / "copy"));
  reader.Tee = &copy;
  char block[4096];
  while (reader.Read(block, sizeof block) > 0) {
  }
  ASSERT_TRUE(copy.Close());
  EXPECT_EQ(ReadFile(dir / "copy"), content);
  TContentHash read;
  ASSERT_TRUE(HashFileContent(reader.Descriptor(), read));
  EXPECT_EQ(read.Hex(), HashOf(content));
}

}  // namespace
}  // namespace qln
