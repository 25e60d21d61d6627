#include "engine/rules/Bytecommonness.h"

#include <span>
#include <string>
#include <string_view>

#include "platform/Codepage.h"

namespace qln {

namespace {

// Characters of one kind of text, each with how often it turns up per 10,000 characters
// of that text (rounded; only the order of the counts matters much).
struct TCharCount {
  char16_t Char;
  std::uint32_t Count;
};

// English prose, markup and code. Capitals are counted apart (a tenth of their small letter).
constexpr TCharCount English[] = {
    {u' ', 1600}, {u'e', 950}, {u't', 680}, {u'a', 620},  {u'o', 600},  {u'i', 550}, {u'n', 540}, {u's', 500},
    {u'r', 480},  {u'h', 380}, {u'l', 320}, {u'd', 300},  {u'c', 240},  {u'u', 210}, {u'm', 200}, {u'f', 170},
    {u'p', 160},  {u'g', 150}, {u'w', 140}, {u'y', 130},  {u'b', 110},  {u'v', 80},  {u'k', 60},  {u'x', 20},
    {u'j', 12},   {u'q', 10},  {u'z', 8},   {u'\n', 150}, {u'\r', 100}, {u'.', 100}, {u',', 100}, {u'<', 40},
    {u'>', 40},   {u'/', 40},  {u'"', 40},  {u'=', 40},   {u'-', 30},   {u':', 30},  {u'\t', 30}, {u'_', 20},
    {u'(', 20},   {u')', 20},  {u'\'', 20}, {u';', 15},   {u'0', 60},   {u'1', 50},  {u'2', 50},  {u'3', 40},
    {u'4', 40},   {u'5', 40},  {u'6', 35},  {u'7', 35},   {u'8', 35},   {u'9', 35}};

// Russian text.
constexpr TCharCount Russian[] = {{u' ', 1500}, {u',', 150}, {u'.', 100}, {u'о', 950}, {u'е', 720}, {u'а', 680},
                                  {u'и', 630},  {u'н', 570}, {u'т', 530}, {u'с', 470}, {u'р', 400}, {u'в', 380},
                                  {u'л', 370},  {u'к', 300}, {u'м', 270}, {u'д', 250}, {u'п', 240}, {u'у', 220},
                                  {u'я', 170},  {u'ы', 160}, {u'ь', 150}, {u'г', 145}, {u'з', 140}, {u'б', 135},
                                  {u'ч', 120},  {u'й', 100}, {u'х', 85},  {u'ж', 80},  {u'ш', 60},  {u'ю', 55},
                                  {u'ц', 40},   {u'щ', 30},  {u'э', 28},  {u'ф', 22},  {u'ъ', 3},   {u'ё', 3}};

// Chinese and Japanese: the commonest characters and marks; the many rarer ones spread
// their bytes over the same ranges.
constexpr TCharCount Asian[] = {
    {u'的', 400}, {u'。', 200}, {u'，', 200}, {u'、', 150}, {u'の', 300}, {u'い', 200}, {u'に', 200}, {u'は', 180},
    {u'を', 170}, {u'た', 170}, {u'が', 160}, {u'で', 150}, {u'て', 150}, {u'一', 150}, {u'是', 150}, {u'と', 140},
    {u'し', 140}, {u'る', 130}, {u'不', 120}, {u'了', 120}, {u'か', 120}, {u'な', 120}, {u'ん', 110}, {u'人', 100},
    {u'在', 100}, {u'有', 100}, {u'う', 100}, {u'っ', 100}, {u'ま', 100}, {u'す', 100}, {u'我', 90},  {u'这', 80},
    {u'中', 80},  {u'ー', 80},  {u'こ', 80},  {u'れ', 80},  {u'ら', 80},  {u'他', 70},  {u'大', 70},  {u'さ', 70},
    {u'も', 70},  {u'来', 60},  {u'上', 60},  {u'国', 60},  {u'个', 60},  {u'们', 60},  {u'和', 60},  {u'ン', 60},
    {u'く', 60},  {u'き', 60},  {u'り', 60},  {u'到', 50},  {u'说', 50},  {u'为', 50},  {u'以', 50},  {u'子', 40},
    {u'你', 40},  {u'地', 40},  {u'出', 40},  {u'也', 40},  {u'时', 40},  {u'年', 40},  {u'日', 40},  {u'用', 40},
    {u'会', 40},  {u'就', 40},  {u'ス', 40},  {u'ト', 40},  {u'「', 40},  {u'」', 40},  {u'道', 30},  {u'本', 30},
    {u'文', 30},  {u'件', 30},  {u'数', 30},  {u'生', 30},  {u'可', 30},  {u'发', 30},  {u'后', 30},  {u'作', 30},
    {u'行', 30},  {u'多', 30},  {u'分', 30},  {u'成', 30},  {u'对', 30},  {u'能', 30},  {u'学', 30},  {u'下', 30},
    {u'过', 30},  {u'自', 30},  {u'之', 30},  {u'家', 30},  {u'于', 30},  {u'要', 30},  {u'都', 30},  {u'ル', 30},
    {u'イ', 30},  {u'ク', 30},  {u'語', 20},  {u'据', 20},  {u'服', 20},  {u'务', 20},  {u'器', 20},  {u'面', 20},
    {u'结', 20},  {u'果', 20},  {u'定', 20},  {u'而', 20},  {u'方', 20},  {u'事', 20},  {u'同', 20},  {u'样', 20},
    {u'经', 20},  {u'还', 20},  {u'没', 20},  {u'看', 20},  {u'天', 20},  {u'所', 20},  {u'那', 20},  {u'小', 20},
    {u'么', 20},  {u'心', 20},  {u'开', 20},  {u'现', 20},  {u'前', 20},  {u'理', 20},  {u'动', 20},  {u'法', 20},
    {u'新', 20},  {u'问', 20},  {u'高', 20},  {u'长', 20},  {u'点', 20},  {u'实', 20},  {u'最', 20},  {u'机', 20},
    {u'明', 20},  {u'着', 20},  {u'因', 20},  {u'力', 20},  {u'其', 20},  {u'性', 20},  {u'页', 10},  {u'错', 10},
    {u'误', 10},  {u'版', 10},  {u'客', 10},  {u'户', 10},  {u'址', 10},  {u'東', 10},  {u'京', 10},  {u'設', 10},
    {u'语', 10},  {u'言', 10},  {u'题', 10}};

// German and French letters outside ASCII, and the marks of typeset text.
constexpr TCharCount Western[] = {{u'é', 150}, {u'ü', 60}, {u'ä', 50}, {u'à', 40}, {u'è', 30}, {u'ß', 30}, {u'’', 30},
                                  {u'ö', 25},  {u'ê', 20}, {u'–', 20}, {u'ç', 10}, {u'“', 10}, {u'”', 10}, {u'„', 10},
                                  {u'—', 10},  {u'ô', 5},  {u'€', 5},  {u'«', 5},  {u'»', 5},  {u'…', 5},  {u'î', 3},
                                  {u'û', 3},   {u'ù', 3},  {u'ë', 2},  {u'ï', 2},  {u'œ', 2}};

// The capital of a small letter of the lists, or 0.
char16_t Capital(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'а' && c <= u'я') || (c >= u'à' && c <= u'þ' && c != u'÷')) return c - 0x20;
  if (c == u'ё') return u'Ё';
  return 0;
}

class TCounter {
 public:
  explicit TCounter(int coding) : Coding_(coding) {}

  // Adds the characters, each `weight` times (with their capitals a tenth as often).
  void Add(std::span<const TCharCount> chars, std::uint32_t weight) {
    for (const TCharCount& c : chars) {
      AddChar(c.Char, c.Count * weight);
      if (const char16_t capital = Capital(c.Char)) AddChar(capital, c.Count * weight / 10);
    }
  }
  const std::array<std::uint32_t, 256>& Counts() const { return Counts_; }

 private:
  void AddChar(char16_t c, std::uint32_t count) {
    Bytes_.clear();
    EncodeText(Coding_, std::u16string_view(&c, 1), Bytes_);
    Back_.clear();
    DecodeText(Coding_, Bytes_, Back_);
    if (Back_.size() != 1 || Back_[0] != c) return;  // the coding lacks it
    for (const char b : Bytes_) Counts_[static_cast<unsigned char>(b)] += count;
  }

  int Coding_;
  std::array<std::uint32_t, 256> Counts_{};
  std::string Bytes_;
  std::u16string Back_;
};

std::array<std::uint32_t, 256> Count(int coding) {
  TCounter counter(coding);
  // English and Russian text weigh twice as much as the others.
  counter.Add(English, 2);
  counter.Add(Russian, 2);
  counter.Add(Asian, 1);
  counter.Add(Western, 1);
  return counter.Counts();
}

}  // namespace

const std::array<std::uint32_t, 256>& ByteCommonness(int coding) {
  // Each is counted when a file of its coding first needs it: a short run pays for one.
  // Both byte orders of UTF-16 have the same bytes, only in another order.
  if (coding == CodingUtf8) {
    static const std::array<std::uint32_t, 256> utf8 = Count(CodingUtf8);
    return utf8;
  }
  if (coding == CodingUtf16LE || coding == CodingUtf16BE) {
    static const std::array<std::uint32_t, 256> utf16 = Count(CodingUtf16LE);
    return utf16;
  }
  static const std::array<std::uint32_t, 256> ansi = Count(CodingAnsi);
  return ansi;
}

}  // namespace qln
