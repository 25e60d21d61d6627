/*
 * Encodes text in the target file's current coding and writes it; empty text writes nothing.
 */
#include "engine/Targetwriter.h"

#include "platform/Codepage.h"

namespace qln {

void TargetWriter::WriteText(std::u16string_view text) {
  if (text.empty()) return;
  // Encode appends, so the reused buffer has to be emptied first.
  Encoded_.clear();
  Encode(text, Encoded_);
  File_.Write(Encoded_);
}

void TargetWriter::Encode(std::u16string_view text, std::string& out) const { EncodeText(Coding, text, out); }

}  // namespace qln
