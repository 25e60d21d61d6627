#pragma once
// The source file pass done the simplest way, as the fast pass must behave: the byte
// order mark taken off and written, the file cut after every LF (a code unit of its own
// in UTF-16), every line decoded in full and handed to the range, the selection and the
// action. Shared by the tests and the fuzz targets, so it needs no test framework.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pass/Targetwriter.h"
#include "engine/rules/Actionprocunit.h"
#include "engine/rules/Rangeprocunit.h"
#include "engine/rules/Selectionprocunit.h"

namespace qln::test {

// The line `bytes` of `coding` decoded in full, as every shortcut must see it: into
// `whole`, returning whether the bytes are exactly its encoding (any coding other than 1,
// 2 and 3 reads as ANSI and is written as UTF-8, so it never is).
bool DecodeInFull(int coding, std::string_view bytes, std::u16string& whole);

// The lines of `content` (a file without its mark) in `coding`, each ending after its LF;
// the last may end without one.
std::vector<std::string_view> SplitLines(std::string_view content, int coding);

// Passes the bytes of a whole source file through the three rules, writing what they make
// of each line into `writer`, whose
// Coding is the row's coding (a byte order mark may switch it, as in the real pass). The
// rules are started on `writer` here and keep their counts. Returns the number of lines
// that hold bytes not valid in the coding (in UTF-16, a single byte left over at the end
// counts as one): none in ANSI, or in a coding outside the four.
std::int64_t ReferencePass(std::string_view file, TargetWriter& writer, TRangeProc& range, TSelectionProc& selection,
                           TActionProc& action);

// The log line that gives a file's counts, as the rules counted them.
std::string CountsLogLine(const TRangeProc& range, const TSelectionProc& selection, const TActionProc& action);
// The log line that follows it for a file of `lines` lines not valid in `coding` (the
// file's, after its mark), or "" for none.
std::string NotValidLogLine(std::int64_t lines, int coding);

}  // namespace qln::test
