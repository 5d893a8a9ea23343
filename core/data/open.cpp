#include "data/open.h"

namespace sv {

void openStoredDatabase(Session& session, const Bytes& image) { session.db().openImage(image); }
void createDatabase(Session& session, bool) { session.db().openEmpty(); }

}  // namespace sv
