#pragma once
// The action done on every selected line; writes what results.

#include <cstdint>
#include <string>

#include "engine/Line.h"
#include "engine/Runlog.h"
#include "engine/Targetwriter.h"
#include "platform/Sqldatabase.h"

namespace qln {

class TActionProc {
 public:
  bool Load(TSqlQuery& query, int profileId, TRunLog& log);
  void StartFile(TargetWriter& writer);
  // Applies the action and writes the result; always true.
  bool Apply(const TLine& line);

  std::int32_t ModifiedCount = 0;

  std::u16string ACTpattern;
  std::u16string ACTreplace;
  std::int32_t ACTpos1zero = 0, ACTpos1 = 0, ACTpos2zero = 0, ACTpos2 = 0, ACTindex = 0;

 private:
  int ProfileId_ = 0;
  std::string ProfileName_;
  TargetWriter* Writer_ = nullptr;
  std::u16string Work_;  // reused for the changed line, so no line allocates
};

}  // namespace qln
