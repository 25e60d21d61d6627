#include "support/Referencepass.h"

#include "engine/rules/Line.h"
#include "platform/Codepage.h"

namespace qln::test {

namespace {

bool IsUtf16(int coding) { return coding == CodingUtf16LE || coding == CodingUtf16BE; }

// The mark at the start of `file` that the row's coding looks for, and the coding it declares.
std::string_view TakeMark(std::string_view file, int& coding) {
  if (coding == CodingUtf8 && file.starts_with("\xEF\xBB\xBF")) return file.substr(0, 3);
  if (!IsUtf16(coding)) return {};
  if (file.starts_with("\xFF\xFE"))
    coding = CodingUtf16LE;
  else if (file.starts_with("\xFE\xFF"))
    coding = CodingUtf16BE;
  else
    return {};
  return file.substr(0, 2);
}

}  // namespace

bool DecodeInFull(int coding, std::string_view bytes, std::u16string& whole) {
  whole.clear();
  if (coding == CodingUtf8) return DecodeUtf8(bytes, whole);
  if (IsUtf16(coding)) return DecodeUtf16(bytes, coding == CodingUtf16BE, whole);
  return DecodeAnsi(bytes, whole) && coding == CodingAnsi;
}

std::vector<std::string_view> SplitLines(std::string_view content, int coding) {
  const std::string_view lf = coding == CodingUtf16LE   ? std::string_view("\n\0", 2)
                              : coding == CodingUtf16BE ? std::string_view("\0\n", 2)
                                                        : std::string_view("\n");
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < content.size();) {
    std::size_t end = content.find(lf, start);
    // In UTF-16 an LF counts only where a code unit begins.
    while (IsUtf16(coding) && end != std::string_view::npos && (end - start) % 2 != 0) end = content.find(lf, end + 1);
    end = end == std::string_view::npos ? content.size() : end + lf.size();
    lines.push_back(content.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::int64_t ReferencePass(std::string_view file, TargetWriter& writer, TRangeProc& range, TSelectionProc& selection,
                           TActionProc& action) {
  action.StartFile(writer.Coding);
  selection.StartFile();
  range.StartFile();
  const std::string_view mark = TakeMark(file, writer.Coding);
  writer.WriteBytes(mark);
  std::string_view content = file.substr(mark.size());
  // A single byte left over at the end is no code unit: no line holds it, and it goes out
  // as it came, after them.
  std::string_view oddByte;
  if (IsUtf16(writer.Coding) && content.size() % 2 != 0) {
    oddByte = content.substr(content.size() - 1);
    content.remove_suffix(1);
  }
  std::vector<std::string_view> lines = SplitLines(content, writer.Coding);
  // A file that holds only a mark still has one (empty) line.
  if (lines.empty() && !mark.empty()) lines.emplace_back();
  // Kept from call to call, so a long line costs no fresh memory each time.
  static std::u16string whole;
  std::int64_t notValid = oddByte.empty() ? 0 : 1;
  for (const std::string_view bytes : lines) {
    const bool lossless = DecodeInFull(writer.Coding, bytes, whole);
    const TLine line(whole, bytes, writer.Coding, lossless);
    if (range.InRange(line) && selection.IsSelected(line))
      writer.Write(line, action.Apply(line));
    else
      writer.WriteLine(line);
    notValid += lossless ? 0 : 1;
  }
  writer.WriteBytes(oddByte);
  // Every byte is a character of ANSI; a coding outside the four is encoded again anyway.
  return writer.Coding >= CodingUtf8 && writer.Coding <= CodingUtf16BE ? notValid : 0;
}

std::string CountsLogLine(const TRangeProc& range, const TSelectionProc& selection, const TActionProc& action) {
  return "Lines in file: " + std::to_string(range.LineCount) +
         ",  Lines in range: " + std::to_string(range.InRangeCount) +
         ",  Selected: " + std::to_string(selection.SelectedCount) +
         ",  Modified: " + std::to_string(action.ModifiedCount);
}

std::string NotValidLogLine(std::int64_t lines, int coding) {
  if (lines == 0) return "";
  return "Warning: " + std::to_string(lines) + " lines are not valid " + CodingNames[coding] +
         "; lines no rule changed are kept as they were.";
}

}  // namespace qln::test
