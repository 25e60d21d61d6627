#pragma once
// What every stage of a run holds: its log (with the stop request and the report), and
// beside it the mode (a run or a preview) and the history the run keeps.

#include "engine/report/Runlog.h"

namespace qln {

class TDiffSink;
class THistoryRecorder;

struct TRunContext {
  TRunLog& Log;
  // A preview: the run's files are passed as a run passes them, but nothing is written;
  // what would be written shows through this sink.
  TDiffSink* Preview = nullptr;
  // The run's history, where it keeps one: every file replaced or created is recorded
  // there before it is.
  THistoryRecorder* History = nullptr;
};

}  // namespace qln
