#pragma once
// A file's extended attributes (ACLs among them), given to another file.

namespace qln {

// Gives the open file `to` the extended attributes of the open file `from` (ACLs among
// them) and only those; a right or support that is missing skips an attribute.
bool CopyFileAttributes(int from, int to);

}  // namespace qln
