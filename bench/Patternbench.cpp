// The pattern matcher alone: every-match replacement, line by line, over a dense text made in
// memory (words, several "foo" and an e-mail address in most lines, CR LF ends; or Russian
// text), for literal and regular-expression patterns, on UTF-8 bytes and on UTF-16 text
// decoded from them. Prints the median of RUNS timings of each job in MiB/s of input, and a
// checksum of the output (XXH3), so that the ways of one job (literal and literal16; regex,
// regex16 and interpreted) can be seen to agree.
//
// Usage: qln_benchpattern [MIB] [RUNS] [JOB...]    (defaults: 64, 5, every job)
//        qln_benchpattern --write FILE [MIB] [russian]   the text alone, for a peer to run on
// Jobs: absent literal literal16 ignorecase wholeword regex regex16 interpreted cyrillic

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <xxhash.h>

#include "engine/rules/Patternmatch.h"
#include "platform/Codepage.h"

namespace {

constexpr std::string_view Words[] = {"the",   "of",    "and",    "page",    "file",   "line",    "text",
                                      "order", "value", "server", "request", "update", "content", "table",
                                      "café",  "naïve", "Grüße",  "€12,50",  "Łódź",   "foo",     "food"};
constexpr std::string_view RussianWords[] = {"и",     "в",      "не",     "мир",    "страница", "файл",
                                             "текст", "сервер", "запрос", "ответ",  "Мир",      "миру",
                                             "МИР",   "работа", "слово",  "версия", "ошибка"};
constexpr std::string_view Names[] = {"ann", "bob", "carol", "dave", "erin"};
constexpr std::string_view Hosts[] = {"example", "test", "mail", "corp"};

std::string MakeText(std::size_t bytes, bool russian) {
  std::mt19937 random(39);
  std::string text;
  text.reserve(bytes + 256);
  while (text.size() < bytes) {
    const std::size_t words = 6 + random() % 10;
    for (std::size_t i = 0; i < words; ++i) {
      if (i) text += ' ';
      if (russian) {
        text += RussianWords[random() % std::size(RussianWords)];
      } else if (random() % 5 == 0) {
        text.append(Names[random() % std::size(Names)]).append("@").append(Hosts[random() % std::size(Hosts)]);
        text += ".com";
      } else {
        text += Words[random() % std::size(Words)];
        if (random() % 4 == 0) text += " foo";
      }
    }
    text += "\r\n";
  }
  return text;
}

struct TJob {
  const char* Name;
  qln::TPatternSetting Setting;
  std::u16string_view Replacement;
  bool Utf16 = false;
  bool Russian = false;
  qln::TRegexWay Way = qln::TRegexWay::Jit;
};

// Every line's text (without CR LF) through the matcher's every-match replacement, the
// line as it was where nothing matched; returns a checksum of what would be written.
// Not inlined, so that callgrind can count it alone (--toggle-collect=*Pass*).
[[gnu::noinline]] std::uint64_t Pass(std::string_view text, qln::TPatternMatcher& matcher, bool utf16) {
  std::string out;
  std::u16string decoded, replaced;
  std::string encoded;
  XXH3_state_t* const state = XXH3_createState();
  XXH3_64bits_reset(state);
  const auto take = [&](std::string_view piece) { XXH3_64bits_update(state, piece.data(), piece.size()); };
  for (std::size_t at = 0; at < text.size();) {
    const char* lf = static_cast<const char*>(std::memchr(text.data() + at, '\n', text.size() - at));
    const std::size_t end = lf ? static_cast<std::size_t>(lf - text.data()) + 1 : text.size();
    std::string_view line = text.substr(at, end - at);
    at = end;
    std::size_t body = line.size();
    if (body && line[body - 1] == '\n') --body;
    if (body && line[body - 1] == '\r') --body;
    if (utf16) {
      decoded.clear();
      qln::DecodeUtf8(line.substr(0, body), decoded);
      replaced.clear();
      if (matcher.Replace(decoded, true, replaced).Count == 0) {
        take(line);
        continue;
      }
      encoded.clear();
      qln::EncodeUtf8(replaced, encoded);
      take(encoded);
    } else {
      out.clear();
      if (matcher.Replace(line.substr(0, body), true, out).Count == 0) {
        take(line);
        continue;
      }
      take(out);
    }
    take(line.substr(body));
  }
  const std::uint64_t sum = XXH3_64bits_digest(state);
  XXH3_freeState(state);
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string_view(argv[1]) == "--write") {
    const std::size_t size = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 64;
    const std::string text = MakeText(size << 20, argc > 4 && std::string_view(argv[4]) == "russian");
    std::FILE* file = std::fopen(argv[2], "wb");
    const bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return file && std::fclose(file) == 0 && written ? 0 : 1;
  }
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<std::string_view> wanted(argv + std::min(argc, 3), argv + argc);
  const TJob jobs[] = {
      {"absent", {.Text = u"zq"}, u"ZQ"},  // the lines alone: cut, hashed, searched in vain
      {"literal", {.Text = u"foo"}, u"FOO"},
      {"literal16", {.Text = u"foo"}, u"FOO", true},
      {"ignorecase", {.Text = u"FOO", .IgnoreCase = true}, u"FOO"},
      {"wholeword", {.Text = u"foo", .WholeWord = true}, u"FOO"},
      {"regex", {.Text = u"([a-z]+)@([a-z]+)\\.com", .Regex = true}, u"$2 at $1"},
      {"regex16", {.Text = u"([a-z]+)@([a-z]+)\\.com", .Regex = true}, u"$2 at $1", true},
      {"interpreted",
       {.Text = u"([a-z]+)@([a-z]+)\\.com", .Regex = true},
       u"$2 at $1",
       false,
       false,
       qln::TRegexWay::Interpreter},
      {"cyrillic", {.Text = u"мир", .IgnoreCase = true}, u"МИР", false, true},
  };
  const std::string latin = MakeText(mib << 20, false), russian = MakeText(mib << 20, true);
  std::printf("%-12s %10s %10s  %s\n", "job", "MiB/s", "median s", "checksum");
  for (const TJob& job : jobs) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), job.Name) == wanted.end()) continue;
    qln::TPatternMatcher matcher(job.Way);
    if (matcher.Compile(job.Setting) || matcher.SetReplacement(job.Replacement)) {
      std::fprintf(stderr, "%s: refused\n", job.Name);
      return 1;
    }
    const std::string& text = job.Russian ? russian : latin;
    std::vector<double> seconds;
    std::uint64_t sum = 0;
    for (int run = 0; run < runs; ++run) {
      const auto start = std::chrono::steady_clock::now();
      sum = Pass(text, matcher, job.Utf16);
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("%-12s %10.0f %10.3f  %016llx\n", job.Name, static_cast<double>(text.size()) / median / (1 << 20),
                median, static_cast<unsigned long long>(sum));
  }
  return 0;
}
