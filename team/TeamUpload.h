#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

struct sqlite3;

namespace corvane {
class Connection;
}

namespace corvane::team {

class TeamConnection;

// What an upload brought to the server.
struct UploadCounts {
    qint64 customers = 0;
    qint64 followUps = 0;
    qint64 binned = 0;           // records in the recycle bin
    qint64 binnedFollowUps = 0;  // their follow-ups
    // Follow-ups of customers that are in neither the list nor the bin (left
    // by another tool): the server keeps no follow-up without its customer.
    qint64 orphanedFollowUps = 0;
};

// done and total in records; false stops the upload (nothing is kept).
using UploadProgress = std::function<bool(qint64 done, qint64 total)>;

// 上传到团队服务器: copies every customer, follow-up and recycle-bin record of
// the file into the team server's empty tables, each with its 序号, in one
// transaction (COPY): all of it arrives, or nothing. The file is only read.
// The search and sort columns are computed on the way, as every write of the
// program does. Nothing when the progress stopped it. Refuses (TeamError, in
// Chinese) a server that holds customers already, or whatever the server
// refuses this user.
std::optional<UploadCounts> uploadToTeam(Connection& file, TeamConnection& server,
                                         const UploadProgress& progress = {});

// What becomes of what the server holds before a copy.
enum class ServerTables {
    MustBeEmpty,  // refused when it holds any customer, follow-up or binned record
    Replaced,     // emptied in the copy's transaction
};

// The copy under both 上传到团队服务器 and 从备份恢复: every customer,
// follow-up and recycle-bin record of the open file `file` (only read, in one
// read transaction) into the server's tables in one transaction, each with
// its 序号 and with the search and sort columns computed on the way; the
// server's keys continue after the file's. Nothing when the progress stopped
// it; a failure or a stop leaves the server as it was.
std::optional<UploadCounts> copyToTeam(sqlite3* file, TeamConnection& server,
                                       ServerTables serverTables,
                                       const UploadProgress& progress = {});

}  // namespace corvane::team
