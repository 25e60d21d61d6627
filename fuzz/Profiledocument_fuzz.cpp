// Profiles as text on random documents: any text is read without harm, and a document
// that reads is one whose values are written and read back as they were, in the same
// text every time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Fuzzinput.h"
#include "engine/rules/Rulepattern.h"
#include "store/Profiledocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qln;
  using qln::fuzz::Check;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TProfileDocument document;
  TDocumentError error;
  if (!ReadProfileDocument(text, document, error, qln::PatternProblem)) {
    Check(!error.Message.empty(), "a refused document says why");
    return 0;
  }
  std::string written, problem;
  Check(WriteProfileDocument(document, written, problem), "a document read is written");
  TProfileDocument again;
  Check(ReadProfileDocument(written, again, error, qln::PatternProblem), "a written document reads");
  Check(again == document, "the values read back are those written");
  std::string twice;
  Check(WriteProfileDocument(again, twice, problem) && twice == written, "the same values give the same text");
  return 0;
}
