#include "engine/Targetwriter.h"

#include "platform/Codepage.h"

namespace qln {

void TargetWriter::WriteText(std::u16string_view text) {
  if (text.empty()) return;
  Encoded_.clear();
  EncodeText(Coding, text, Encoded_);
  File_.Write(Encoded_);
}

}  // namespace qln
