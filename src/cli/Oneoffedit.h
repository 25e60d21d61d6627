#pragma once
// qln --replace FIND REPLACEMENT [OPTION...] [PATH...]: a one-off edit, run as any run is
// (its log, its history, its undo, its stop by a signal, its messages and exit status) on
// a profile made for it and never stored, unless --save-as keeps it. Without a PATH it is
// a filter from standard input to standard output, which nothing records.

#include <cstdio>
#include <span>

#include "platform/Sqldatabase.h"

namespace qln {

// `args` are those after --replace. A malformed request, a PATH that is not there and a
// --save-as name that cannot be taken are one line on `err` and ExitUsage, before any file
// is read; otherwise the exit status of the run.
int OneOffEdit(std::span<const char* const> args, TSqlQuery& query, std::FILE* out, std::FILE* err);

}  // namespace qln
