#pragma once

#include <QList>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "CustomerImport.h"

namespace corvane {

class Connection;

// What becomes of a row, decided against the table as it was before the
// import: the 序号 of the one record it matches (> 0), or one of these.
namespace rowfate {
inline constexpr qint64 kNew = 0;         // matches no record
inline constexpr qint64 kEmpty = -1;      // nothing to import in it
inline constexpr qint64 kAmbiguous = -2;  // matches two or more records
inline constexpr qint64 kRepeated = -3;   // matches no record, but an earlier row has its key
inline constexpr qint64 kTaken = -4;      // matches the record an earlier row matched
}  // namespace rowfate

enum class RowAction { Add, Update, Skip, Undecided };

// What the import does with a row of that fate under the duplicate choice.
RowAction actionFor(qint64 fate, DuplicateChoice choice);

// The rows of each action; `empty` rows are among the skipped ones.
struct ImportCounts {
    qint64 added = 0;
    qint64 updated = 0;
    qint64 skipped = 0;
    qint64 undecided = 0;  // "无法确定对应的客户": skipped as well
    qint64 empty = 0;
    bool operator==(const ImportCounts&) const = default;
};

// A row the preview shows, beside the record it matches.
struct PlannedRow {
    qint64 rowNumber = 0;  // in the file, from 1
    qint64 fate = rowfate::kNew;
    QStringList record;   // the eleven texts of the row
    QStringList matched;  // 序号 and the eleven texts of the record it matches
    QList<qint64> keys;   // the records it matches (ambiguous rows: some of them)
};

// One decision for every record of the file, worked out before anything is
// written, so that the preview's counts and the import's are the same.
struct ImportPlan {
    std::vector<qint64> fates;       // a fate for each record, in the file's order
    QList<PlannedRow> samples;       // the first rows of each fate but kEmpty, in order
    std::array<qint64, 6> byKind{};  // new, empty, ambiguous, repeated, taken, matched

    ImportCounts counts(DuplicateChoice choice) const;
    // The first `limit` rows the import treats with `action`.
    QList<PlannedRow> rowsOf(RowAction action, DuplicateChoice choice, int limit) const;
};

// Rows of each fate kept for the preview.
inline constexpr int kPlannedSamples = 20;

// The key a record is matched by: its 联系方式 (by the digits when it holds
// 7 or more, else as text) or, without one, its 客户名称 with its 联系人.
QString matchingKey(const QString& contact, const QString& name, const QString& linkman);

// Where CustomerIndex reads the records of the engine that holds them.
class CustomerKeySource {
public:
    virtual ~CustomerKeySource() = default;
    // Hands 序号 and the matchingKey() of every record to `take`, once each.
    virtual void readKeys(
        const std::function<void(qint64 key, const QString& matchingKey)>& take) = 0;
    // Whether the record `key` has `matchingKey`: confirms a match found by hash.
    virtual bool hasKey(qint64 key, const QString& matchingKey) = 0;
    // 序号 and the eleven texts of the record `key`; empty when there is none.
    virtual QStringList record(qint64 key) = 0;
};

// The matching keys of the table's records, read once: 联系方式 and, for
// records without 联系方式, 客户名称 with 联系人 (matchingKey()). 16 bytes a
// record; a match found by hash is confirmed by the source.
class CustomerIndex {
public:
    // The records of a database file.
    explicit CustomerIndex(Connection& connection);
    explicit CustomerIndex(std::unique_ptr<CustomerKeySource> source);
    ~CustomerIndex();
    CustomerIndex(const CustomerIndex&) = delete;
    CustomerIndex& operator=(const CustomerIndex&) = delete;

    bool empty() const { return contacts_.empty() && names_.empty(); }
    // The records a row matches; at most `limit` of them.
    QList<qint64> matches(const QStringList& record, int limit);
    // 序号 and the eleven texts of a record.
    QStringList record(qint64 key) { return source_->record(key); }

private:
    using Entry = std::pair<quint64, qint64>;  // key hash, 序号
    std::unique_ptr<CustomerKeySource> source_;
    std::vector<Entry> contacts_;
    std::vector<Entry> names_;
};

// Decides each row in turn; rows are given in the file's order.
class ImportPlanner {
public:
    explicit ImportPlanner(CustomerIndex& index);
    ~ImportPlanner();
    ImportPlanner(const ImportPlanner&) = delete;
    ImportPlanner& operator=(const ImportPlanner&) = delete;

    void add(const QStringList& record, qint64 rowNumber);
    ImportPlan take() { return std::move(plan_); }

private:
    class Seen;
    CustomerIndex& index_;
    std::unique_ptr<Seen> seen_;
    ImportPlan plan_;
    std::array<int, 6> sampled_{};
};

}  // namespace corvane
