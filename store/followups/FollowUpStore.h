#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include "FollowUps.h"

namespace corvane {

// The contact history as the follow-up dialog and commands use it, whichever
// engine holds it: the file's (followups::) or the team server's.
class FollowUpStore {
public:
    virtual ~FollowUpStore() = default;
    // A customer's entries, newest first.
    virtual QList<followups::Entry> history(qint64 customerKey) = 0;
    // Writes one entry stamped with `now`; an invalid `nextDate` plans no
    // follow-up. Returns the entry's 序号.
    virtual qint64 add(qint64 customerKey, const QString& way, const QString& text,
                       const QDate& nextDate, const QDateTime& now) = 0;
    // Removes one entry; returns whether it was there.
    virtual bool remove(qint64 entryKey) = 0;
    // How many customers are due on `today` (the due listing's count).
    virtual qint64 dueCount(const QDate& today) = 0;
};

// The file's follow-ups.
class FileFollowUps : public FollowUpStore {
public:
    explicit FileFollowUps(Connection& connection) : connection_(connection) {}
    QList<followups::Entry> history(qint64 customerKey) override {
        return followups::history(connection_, customerKey);
    }
    qint64 add(qint64 customerKey, const QString& way, const QString& text, const QDate& nextDate,
               const QDateTime& now) override {
        return followups::add(connection_, customerKey, way, text, nextDate, now);
    }
    bool remove(qint64 entryKey) override { return followups::remove(connection_, entryKey); }
    qint64 dueCount(const QDate& today) override { return followups::dueCount(connection_, today); }

private:
    Connection& connection_;
};

}  // namespace corvane
