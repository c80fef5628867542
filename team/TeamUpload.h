#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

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

}  // namespace corvane::team
