/*
 * Turns the stored batch and profile names into text, one labelled line per name, batches first,
 * after the database passes the identity check.
 */
#include "cli/Cataloguelist.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/report/Visibletext.h"
#include "store/Databaseidentity.h"
#include "store/Settingsread.h"

namespace qln {

bool ListCatalogue(TSqlQuery& query, std::string& lines, std::string& message) {
  if (std::string problem = IdentityProblem(query); !problem.empty()) {
    message = std::move(problem);
    return false;
  }
  std::string listed;
  std::vector<std::string> names;
  for (const auto& [kind, label] :
       {std::pair{TCatalogueKind::Batches, "batch"}, std::pair{TCatalogueKind::Profiles, "profile"}}) {
    // Both rounds share this vector, so the read must replace its contents, or batches would be
    // listed again as profiles.
    ReadAllNames(query, kind, names);
    for (const std::string& name : names) {
      listed.append(label).append(1, '\t');
      AppendVisibly(listed, name);
      listed.append(1, '\n');
    }
  }
  // Set only here, so a refusal leaves the caller's text untouched; no names gives empty text and
  // still true.
  lines = std::move(listed);
  return true;
}

}  // namespace qln
