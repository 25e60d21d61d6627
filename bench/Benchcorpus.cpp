// Makes the benchmark corpora: text as people keep it (prose, web pages, scripts, logs),
// lines of varied length with CR LF ends, some characters outside ASCII, some lines
// holding the pattern, and blocks between a begin and an end marker line.
//
// Usage: qln_benchcorpus text     FILE MIB        PATTERN BEGIN END   UTF-8, no byte order mark
//        qln_benchcorpus dense    FILE MIB        PATTERN BEGIN END   the same, PATTERN in about 45 % of the lines
//        qln_benchcorpus cyrillic FILE MIB        PATTERN BEGIN END   UTF-8 Russian text, a third of it Chinese
//                                                                    and Japanese, PATTERN a Russian word
//        qln_benchcorpus ansi     FILE MIB        PATTERN BEGIN END   Windows-1252 German and French text, PATTERN
//                                                                    given in UTF-8
//        qln_benchcorpus utf16    FILE MIB        PATTERN BEGIN END   UTF-16 LE with its mark
//        qln_benchcorpus dir      DIR COUNT KIB   PATTERN BEGIN END   COUNT UTF-8 files of about KIB
//        qln_benchcorpus tree     DIR COUNT KIB FOLDERS PATTERN BEGIN END
//                                                    COUNT pages of about KIB ("*.html") spread over
//                                                    FOLDERS folders in ten sections; PATTERN is in
//                                                    every tenth page only
// The same arguments always give the same bytes.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Ruletree.h"
#include "platform/Codepage.h"

namespace {

constexpr std::string_view Words[] = {
    "the",     "of",       "and",      "to",      "in",      "is",     "that",    "for",     "it",
    "with",    "as",       "was",      "on",      "be",      "at",     "by",      "this",    "from",
    "page",    "file",     "line",     "text",    "order",   "value",  "number",  "server",  "client",
    "request", "response", "customer", "invoice", "product", "update", "section", "content", "header",
    "sidebar", "table",    "column",   "release", "version", "error",  "warning", "config",  "default",
    "include", "return",   "string",   "buffer",  "index",   "result", "account", "address", "summary"};
constexpr std::string_view ForeignWords[] = {"café",   "naïve",    "Grüße", "€12,50", "—",
                                             "日本語", "Ελληνικά", "Łódź",  "😀",      "½"};
constexpr std::string_view Levels[] = {"INFO", "WARN", "DEBUG", "ERROR"};
// Text that is mostly outside ASCII: Russian, with Chinese and Japanese in its foreign words.
constexpr std::string_view RussianWords[] = {
    "и",          "в",        "не",      "на",      "что",    "он",     "с",         "как",        "это",    "по",
    "но",         "из",       "за",      "так",     "все",    "она",    "страница",  "файл",       "строка", "текст",
    "порядок",    "значение", "число",   "сервер",  "клиент", "запрос", "ответ",     "покупатель", "счёт",   "товар",
    "обновление", "раздел",   "таблица", "столбец", "версия", "ошибка", "настройка", "результат",  "адрес",  "сводка",
    "время",      "человек",  "дело",    "жизнь",   "день",   "рука",   "работа",    "слово"};
constexpr std::string_view AsianWords[] = {"日本語",   "中文", "服务器", "文件", "页面", "数据库", "東京",
                                           "ファイル", "設定", "错误",   "版本", "客户", "结果",   "地址"};
// Text in Windows-1252: German and French, with the letters of both outside ASCII.
constexpr std::string_view WesternWords[] = {
    "der",      "die",    "und",        "in",       "den",      "von",      "zu",      "das",     "mit",
    "sich",     "des",    "auf",        "ist",      "nicht",    "eine",     "als",     "auch",    "es",
    "Größe",    "Straße", "Übersicht",  "Änderung", "Grüße",    "Lösung",   "Prüfung", "Bücher",  "schön",
    "le",       "la",     "les",        "de",       "et",       "à",        "été",     "où",      "déjà",
    "français", "élève",  "garçon",     "noël",     "château",  "même",     "très",    "après",   "Seite",
    "Datei",    "Zeile",  "Bestellung", "Kunde",    "Rechnung", "Ergebnis", "Adresse", "Version", "Fehler"};

// The words of a text, and how many in a thousand come from elsewhere: now and then one in
// English text, every third in Russian text.
struct TVocabulary {
  std::span<const std::string_view> Words, Foreign;
  std::size_t ForeignPerThousand;
};
constexpr TVocabulary English{Words, ForeignWords, 15};
constexpr TVocabulary Russian{RussianWords, AsianWords, 333};
constexpr TVocabulary Western{WesternWords, ForeignWords, 15};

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
  // `patternLines`: the percentage of lines that surely hold the pattern (more hold it by chance).
  TLineMaker(std::string_view pattern, std::string_view begin, std::string_view end,
             const TVocabulary& vocabulary = English, unsigned patternLines = 0)
      : Pattern_(pattern), Begin_(begin), End_(end), Vocabulary_(vocabulary), PatternLines_(patternLines) {}

  // Appends one line with its CR LF.
  void Append(std::string& out) {
    if (InBlock_ ? Random_.Chance(1) : Random_.Below(400) == 0) {
      InBlock_ = !InBlock_;
      out.append(InBlock_ ? Begin_ : End_).append("\r\n");
      return;
    }
    const std::size_t start = out.size();
    AppendBody(out);
    if (PatternLines_ > 0 && Random_.Chance(PatternLines_)) {
      // At a blank, as a word of its own, or at the end.
      const std::size_t blank = out.find(' ', start + Random_.Below(out.size() - start + 1));
      out.insert(blank == std::string::npos ? out.size() : blank + 1, std::string(Pattern_) + " ");
    }
    out.append("\r\n");
  }

 private:
  void AppendBody(std::string& out) {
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
  }
  std::string_view Pick(std::span<const std::string_view> words) { return words[Random_.Below(words.size())]; }
  void AppendWord(std::string& out) {
    const std::size_t pick = Random_.Below(1000);
    if (pick < 4)
      out.append(Pattern_);
    else if (pick < 6)
      out.append(Pattern_).append(Pick(Vocabulary_.Words));
    else if (pick < 6 + Vocabulary_.ForeignPerThousand)
      out.append(Pick(Vocabulary_.Foreign));
    else
      out.append(Pick(Vocabulary_.Words));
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
  TVocabulary Vocabulary_;
  unsigned PatternLines_;
  bool InBlock_ = false;
};

// Writes whole lines until the file holds at least `size` bytes (in its coding).
class TCorpusFile {
 public:
  TCorpusFile(const std::string& path, int coding) : Coding_(coding), File_(std::fopen(path.c_str(), "wb")) {
    if (!File_) throw std::runtime_error("cannot create " + path);
    if (Coding_ == qln::CodingUtf16LE) Write("\xFF\xFE");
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
  std::uint64_t Encoded(std::uint64_t utf8Bytes) const {
    return Coding_ == qln::CodingUtf16LE ? 2 * utf8Bytes : utf8Bytes;
  }
  void Put(std::string_view utf8) {
    if (Coding_ == qln::CodingUtf8) return Write(utf8);
    Wide_.clear();
    Encoded_.clear();
    qln::DecodeUtf8(utf8, Wide_);
    qln::EncodeText(Coding_, Wide_, Encoded_);
    Write(Encoded_);
  }
  void Write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), File_) != bytes.size())
      throw std::runtime_error("cannot write the corpus");
    Written_ += bytes.size();
  }

  int Coding_;
  std::FILE* File_;
  std::uint64_t Written_ = 0;
  std::u16string Wide_;
  std::string Encoded_;
};

int Usage() {
  std::cerr << "usage: qln_benchcorpus text|dense|cyrillic|ansi|utf16 FILE MIB PATTERN BEGIN END\n"
               "       qln_benchcorpus dir DIRECTORY COUNT KIB PATTERN BEGIN END\n"
               "       qln_benchcorpus tree DIRECTORY COUNT KIB FOLDERS PATTERN BEGIN END\n"
               "       qln_benchcorpus ruletree DIRECTORY\n";
  return 2;
}

// The tree of pages: folder k of FOLDERS is "sNN/dNNNNN" (section k mod 10), and the pages
// are shared out among the folders in turn. The pages without the pattern hold another
// word in its place, so that both kinds have the same shape.
void MakeTree(const std::string& top, unsigned long count, std::uint64_t size, unsigned long folders,
              std::string_view pattern, std::string_view begin, std::string_view end) {
  TLineMaker matching(pattern, begin, end), other("qux", begin, end);
  for (unsigned long folder = 0; folder < folders; ++folder) {
    char path[64];
    std::snprintf(path, sizeof path, "/s%02lu", folder % 10);
    std::filesystem::create_directory(top + path);
    std::snprintf(path, sizeof path, "/s%02lu/d%05lu", folder % 10, folder);
    std::filesystem::create_directory(top + path);
  }
  for (unsigned long i = 0; i < count; ++i) {
    char name[64];
    const unsigned long folder = i % folders;
    std::snprintf(name, sizeof name, "/s%02lu/d%05lu/page%06lu.html", folder % 10, folder, i);
    TCorpusFile(top + name, qln::CodingUtf8).Fill(i % 10 == 0 ? matching : other, size);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  const bool directory = kind == "dir";
  const bool known = kind == "text" || kind == "dense" || kind == "cyrillic" || kind == "ansi" || kind == "utf16";
  if (kind == "ruletree") {
    if (argc != 3) return Usage();
    qln::bench::MakeRuleTree(argv[2]);
    return 0;
  }
  if (kind == "tree") {
    if (argc != 9) return Usage();
    try {
      MakeTree(argv[2], std::stoul(argv[3]), std::stoull(argv[4]) * 1024, std::max(1UL, std::stoul(argv[5])), argv[6],
               argv[7], argv[8]);
    } catch (const std::exception& error) {
      std::cerr << error.what() << '\n';
      return 1;
    }
    return 0;
  }
  if (argc != (directory ? 8 : 7) || (!directory && !known)) return Usage();
  try {
    // The pattern is wanted in the file's coding, as it stands in its text.
    const TVocabulary& vocabulary = kind == "cyrillic" ? Russian : kind == "ansi" ? Western : English;
    TLineMaker maker(argv[argc - 3], argv[argc - 2], argv[argc - 1], vocabulary, kind == "dense" ? 34 : 0);
    if (!directory) {
      const int coding = kind == "utf16" ? qln::CodingUtf16LE : kind == "ansi" ? qln::CodingAnsi : qln::CodingUtf8;
      TCorpusFile(argv[2], coding).Fill(maker, std::stoull(argv[3]) * 1024 * 1024);
      return 0;
    }
    const unsigned long count = std::stoul(argv[3]);
    const std::uint64_t size = std::stoull(argv[4]) * 1024;
    for (unsigned long i = 1; i <= count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/page%05lu.txt", i);
      TCorpusFile(argv[2] + std::string(name), qln::CodingUtf8).Fill(maker, size);
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
