#include "engine/report/Progressline.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cinttypes>
#include <string_view>

#include "engine/report/Visibletext.h"

namespace qln {

namespace {

constexpr auto ShownAfter = std::chrono::seconds(1);
constexpr auto RedrawnAfter = std::chrono::milliseconds(100);

// The columns `text` takes: one for each character (no character of a path shown here is
// a control, and wide ones are rare in paths).
std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (const char byte : text) columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return columns;
}

// The end of `text` that takes at most `columns` columns, cut at a character's start.
std::string_view Tail(std::string_view text, std::size_t columns) {
  std::size_t start = text.size();
  for (std::size_t at = text.size(), taken = 0; at > 0 && taken < columns;)
    if ((static_cast<unsigned char>(text[--at]) & 0xC0) != 0x80) {
      start = at;
      ++taken;
    }
  return text.substr(start);
}

}  // namespace

TProgressLine::TProgressLine(std::FILE* terminal) : Terminal_(terminal), Columns_(80), Start_(TClock::now()) {
  winsize size{};
  if (ioctl(fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) Columns_ = size.ws_col;
}

std::string TProgressLine::Text(std::int64_t done, std::int64_t found, const std::string& file,
                                double megabytesPerSecond, int columns) {
  char counts[96];
  std::snprintf(counts, sizeof counts, "%" PRId64 " of %" PRId64 " files, %.1f MB/s: ", done, found,
                megabytesPerSecond);
  std::string text = counts;
  // The last column is left free: a terminal that wraps there would break the rewriting.
  const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
  if (Columns(text) >= room) return text.substr(0, room);
  const std::size_t left = room - Columns(text);
  if (Columns(file) <= left) return text + file;
  if (left > 3) text.append("...").append(Tail(file, left - 3));
  return text;
}

void TProgressLine::Update(std::int64_t done, std::int64_t found, const std::string& file, std::int64_t bytes) {
  const TClock::time_point now = TClock::now();
  if (now - Start_ < ShownAfter || (Shown_ && now - Drawn_ < RedrawnAfter)) return;
  const double seconds = std::chrono::duration<double>(now - Start_).count();
  const std::string text = Text(done, found, Visibly(file), static_cast<double>(bytes) / 1e6 / seconds, Columns_);
  // Back to the line's start, the new text, and the rest of the old one erased.
  std::fprintf(Terminal_, "\r%s\x1b[K", text.c_str());
  std::fflush(Terminal_);
  Drawn_ = now;
  Shown_ = true;
}

void TProgressLine::Clear() {
  if (!Shown_) return;
  std::fputs("\r\x1b[K", Terminal_);
  std::fflush(Terminal_);
  Shown_ = false;
}

}  // namespace qln
