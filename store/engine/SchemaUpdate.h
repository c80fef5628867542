#pragma once

namespace corvane {

class Connection;

namespace schema {

// Gives the file the tables that files made by earlier versions lack: the
// recycle bin's, the follow-ups' (with who is due) and the sort keys'. Runs once where a file
// comes into use — after log-in, at a first start and after a restore —
// never per command, which rely on the tables being there. The search index
// and the customer indexes have start-up paths of their own, with progress.
void bringUpToDate(Connection& connection);

}  // namespace schema
}  // namespace corvane
