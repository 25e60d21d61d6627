#pragma once
// The writer of one target file: encodes text in the file's current coding.

#include <string>
#include <string_view>

#include "engine/Line.h"
#include "platform/Files.h"

namespace qln {

class TargetWriter {
 public:
  TargetWriter(TFileWriter& file, int coding) : Coding(coding), File_(file) {}

  // The file's current coding; a byte order mark may switch UTF-16 LE and BE.
  int Coding;

  // Writes `text` encoded by Coding; the text carries its own terminator.
  void WriteText(std::u16string_view text);
  // Appends `text` encoded as WriteText would write it.
  void Encode(std::u16string_view text, std::string& out) const;
  // Writes a line that no rule changed: its original bytes when they are exact.
  void WriteLine(const TLine& line) {
    if (line.Lossless())
      File_.Write(line.Bytes());
    else
      WriteText(line.Whole());
  }
  // Writes bytes as they are (the byte order mark, the unchanged parts of a lossless line).
  void WriteBytes(std::string_view bytes) { File_.Write(bytes); }

 private:
  TFileWriter& File_;
  std::string Encoded_;
};

}  // namespace qln
