#pragma once
// Export and import of batches and profiles: between the settings database and a
// document (Profiledocument), and between a document and its file.

#include <string>

#include "platform/Sqldatabase.h"
#include "store/Maindatamoduleunit.h"
#include "store/Profiledocument.h"

namespace qln {

// The batch named `name` (or the profile, `isBatch` false) with every profile it holds,
// each once, in batch order. False with `error` when there is none of that name, or a
// profile's part cannot be read. Throws what the reads throw (TDbError ...).
bool ReadForExport(TSqlQuery& query, bool isBatch, const std::string& name, TProfileDocument& document,
                   std::string& error);

// What an import made: the batch (0 without one) and the first profile of the document.
struct TImported {
  int BatchId = 0;
  int FirstProfileId = 0;
  bool NameTaken = false;  // refused for a name that exists (and not `replace`)
};

// Creates the document's profiles and its batch with their members, through the store's
// operations, in one transaction: on any failure nothing is written. A name that exists
// already is refused (`error` names it) unless `replace`: then that profile's settings
// (rows, range, triggers, selection, action) and that batch's members become the
// document's. A failing operation reports through the store's callbacks as well.
bool ImportDocument(TMainDataModule& store, const TProfileDocument& document, bool replace, TImported& imported,
                    std::string& error);

// "<file>:<line>:<column>: <message>", or without the place for the document as a whole.
std::string DocumentErrorText(const std::string& file, const TDocumentError& error);

// Export and import with files, as the window does them: the same as the steps above,
// one after the other; false with what went wrong, the file or its place named. A
// database failure is caught and said as CaughtErrorText says it.
bool ExportToFile(TSqlQuery& query, bool isBatch, const std::string& name, const std::string& path, std::string& error);
bool ImportFromFile(TMainDataModule& store, const std::string& path, bool replace, TImported& imported,
                    std::string& error, const TPatternCheck& check);

// The text of the file at `path` (absolute; a regular file or a pipe), at most
// ProfileDocumentLimit + 1 bytes of it, so a larger one is refused without being read
// whole. False with the reason (strerror) when it cannot be read.
bool ReadDocumentFile(const std::string& path, std::string& text, std::string& error);
// The same from the open descriptor `fd` (standard input: a file, a pipe or a terminal).
bool ReadDocumentStream(int fd, std::string& text, std::string& error);

// Writes `text` as the file at `path` (absolute), replacing a file there in one step:
// a failure leaves the earlier file as it was. False with the reason.
bool WriteDocumentFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace qln
