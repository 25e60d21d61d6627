// Makes the benchmark corpora: text as people keep it (prose, web pages, scripts, logs),
// lines of varied length with CR LF ends, some characters outside ASCII, some lines
// holding the pattern, and blocks between a begin and an end marker line.
//
// Usage: qln_benchcorpus text  FILE MIB        PATTERN BEGIN END   UTF-8, no byte order mark
//        qln_benchcorpus utf16 FILE MIB        PATTERN BEGIN END   UTF-16 LE with its mark
//        qln_benchcorpus dir   DIR COUNT KIB   PATTERN BEGIN END   COUNT UTF-8 files of about KIB
// The same arguments always give the same bytes.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/Codepage.h"

namespace {

constexpr std::string_view Words[] = {
    "the",     "of",       "and",      "to",      "in",      "is",     "that",    "for",     "it",
    "with",    "as",       "was",      "on",      "be",      "at",     "by",      "this",    "from",
    "page",    "file",     "line",     "text",    "order",   "value",  "number",  "server",  "client",
    "request", "response", "customer", "invoice", "product", "update", "section", "content", "header",
    "footer",  "table",    "column",   "release", "version", "error",  "warning", "config",  "default",
    "include", "return",   "string",   "buffer",  "index",   "result", "account", "address", "summary"};
constexpr std::string_view ForeignWords[] = {"café",  "naïve",    "Grüße", "€12,50", "—",
                                             "日本語", "Ελληνικά", "Łódź",  "😀",     "½"};
constexpr std::string_view Levels[] = {"INFO", "WARN", "DEBUG", "ERROR"};

// A small fast generator; the corpus only has to look varied and be repeatable.
class TRandom {
 public:
  explicit TRandom(std::uint64_t seed) : State_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (State_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  bool Chance(unsigned percent) { return Below(1000) < percent * 10; }

 private:
  std::uint64_t State_;
};

class TLineMaker {
 public:
  TLineMaker(std::string_view pattern, std::string_view begin, std::string_view end)
      : Pattern_(pattern), Begin_(begin), End_(end) {}

  // Appends one line with its CR LF.
  void Append(std::string& out) {
    if (InBlock_ ? Random_.Chance(1) : Random_.Below(400) == 0) {
      InBlock_ = !InBlock_;
      out.append(InBlock_ ? Begin_ : End_).append("\r\n");
      return;
    }
    switch (Random_.Below(20)) {
      case 0:
      case 1:
        break;  // an empty line
      case 2:
      case 3:
      case 4:
      case 5:
      case 6:
        AppendMarkup(out);
        break;
      case 7:
      case 8:
      case 9:
        AppendCode(out);
        break;
      case 10:
      case 11:
        AppendLogEntry(out);
        break;
      case 12:
        AppendWords(out, Random_.Chance(10) ? 150 + Random_.Below(300) : 20 + Random_.Below(20));
        break;
      default:
        AppendWords(out, 1 + Random_.Below(16));
        break;
    }
    out.append("\r\n");
  }

 private:
  void AppendWord(std::string& out) {
    const std::size_t pick = Random_.Below(1000);
    if (pick < 4)
      out.append(Pattern_);
    else if (pick < 6)
      out.append(Pattern_).append(Words[Random_.Below(std::size(Words))]);
    else if (pick < 21)
      out.append(ForeignWords[Random_.Below(std::size(ForeignWords))]);
    else
      out.append(Words[Random_.Below(std::size(Words))]);
  }
  void AppendWords(std::string& out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out.push_back(Random_.Chance(8) ? ',' : ' ');
      if (i > 0 && out.back() == ',') out.push_back(' ');
      AppendWord(out);
    }
    out.push_back('.');
  }
  void AppendIndent(std::string& out) { out.append(2 * Random_.Below(5), ' '); }
  void AppendMarkup(std::string& out) {
    AppendIndent(out);
    if (Random_.Chance(40)) {
      out.append("<a href=\"/");
      AppendWord(out);
      out.append("/index.html\" class=\"nav\">");
      AppendWords(out, 1 + Random_.Below(4));
      out.append("</a>");
      return;
    }
    out.append("<p class=\"");
    AppendWord(out);
    out.append("\">");
    AppendWords(out, 3 + Random_.Below(12));
    out.append("</p>");
  }
  void AppendCode(std::string& out) {
    AppendIndent(out);
    AppendWord(out);
    out.push_back('_');
    AppendWord(out);
    out.append(" = ");
    AppendWord(out);
    out.append("(").append(std::to_string(Random_.Below(10000))).append(", \"");
    AppendWord(out);
    out.append("\");");
    if (Random_.Chance(30)) {
      out.append("  // ");
      AppendWords(out, 2 + Random_.Below(6));
    }
  }
  void AppendLogEntry(std::string& out) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2024-%02zu-%02zu %02zu:%02zu:%02zu ", 1 + Random_.Below(12),
                  1 + Random_.Below(28), Random_.Below(24), Random_.Below(60), Random_.Below(60));
    out.append(stamp).append(Levels[Random_.Below(std::size(Levels))]).push_back(' ');
    AppendWords(out, 3 + Random_.Below(10));
  }

  TRandom Random_{20240517};
  std::string_view Pattern_, Begin_, End_;
  bool InBlock_ = false;
};

// Writes whole lines until the file holds at least `size` bytes (in its coding).
class TCorpusFile {
 public:
  TCorpusFile(const std::string& path, bool utf16) : Utf16_(utf16), File_(std::fopen(path.c_str(), "wb")) {
    if (!File_) throw std::runtime_error("cannot create " + path);
    if (Utf16_) Put("\xFF\xFE");
  }
  ~TCorpusFile() {
    if (File_) std::fclose(File_);
  }
  void Fill(TLineMaker& maker, std::uint64_t size) {
    std::string lines;
    while (Written_ < size) {
      lines.clear();
      while (lines.size() < 1024 * 1024 && Written_ + Encoded(lines.size()) < size) maker.Append(lines);
      Put(lines);
    }
    if (std::fclose(File_) != 0) throw std::runtime_error("cannot write the corpus");
    File_ = nullptr;
  }

 private:
  // About how many bytes `utf8Bytes` of text take in the file (exact for ASCII).
  std::uint64_t Encoded(std::uint64_t utf8Bytes) const { return Utf16_ ? 2 * utf8Bytes : utf8Bytes; }
  void Put(std::string_view utf8) {
    std::string_view bytes = utf8;
    if (Utf16_ && utf8 != "\xFF\xFE") {
      Wide_.clear();
      Encoded_.clear();
      qln::DecodeUtf8(utf8, Wide_);
      qln::EncodeUtf16(Wide_, false, Encoded_);
      bytes = Encoded_;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), File_) != bytes.size())
      throw std::runtime_error("cannot write the corpus");
    Written_ += bytes.size();
  }

  bool Utf16_;
  std::FILE* File_;
  std::uint64_t Written_ = 0;
  std::u16string Wide_;
  std::string Encoded_;
};

int Usage() {
  std::cerr << "usage: qln_benchcorpus text|utf16 FILE MIB PATTERN BEGIN END\n"
               "       qln_benchcorpus dir DIRECTORY COUNT KIB PATTERN BEGIN END\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  const bool directory = kind == "dir";
  if (argc != (directory ? 8 : 7) || (!directory && kind != "text" && kind != "utf16")) return Usage();
  try {
    TLineMaker maker(argv[argc - 3], argv[argc - 2], argv[argc - 1]);
    if (!directory) {
      TCorpusFile(argv[2], kind == "utf16").Fill(maker, std::stoull(argv[3]) * 1024 * 1024);
      return 0;
    }
    const unsigned long count = std::stoul(argv[3]);
    const std::uint64_t size = std::stoull(argv[4]) * 1024;
    for (unsigned long i = 1; i <= count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/page%05lu.txt", i);
      TCorpusFile(argv[2] + std::string(name), false).Fill(maker, size);
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
