#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "Error.h"

namespace corvane {

class Connection;
class Statement;

// A customer record as the import brings it: the eleven texts of the insert
// statement in the order of its markers (客户名称, 联系人, 联系方式, 职位,
// 客户渠道, 类型, 企业类别, 行业类别, 编辑时间, 级别, 备注).
namespace importfield {
inline constexpr int kName = 0;
inline constexpr int kContact = 2;
inline constexpr int kEditTime = 8;
inline constexpr int kCount = 11;
}  // namespace importfield

// Where the records come from (a spreadsheet read row by row).
class CustomerRecordSource {
public:
    virtual ~CustomerRecordSource() = default;
    // The next record, eleven texts; false at the end. Throws Error on bad input.
    virtual bool next(QStringList& record) = 0;
    // How much of the input has been read, 0..100.
    virtual int percentRead() const = 0;
};

enum class DuplicateChoice { Skip, Update, AddAnyway };

struct ImportTotals {
    qint64 added = 0;
    qint64 updated = 0;
    qint64 skipped = 0;  // duplicates skipped and empty rows
};

// Called every few hundred records with the records read so far and the
// percentage of the input; returning false cancels the import.
using ImportProgress = std::function<bool(qint64 records, int percent)>;

// The import was cancelled; nothing was changed.
class ImportCancelled : public Error {
public:
    ImportCancelled() : Error(QStringLiteral("导入已取消，数据库没有任何改动。")) {}
};

// True when every text but 编辑时间 is empty once trailing blanks and control
// characters are dropped: such rows are skipped.
bool isEmptyRecord(const QStringList& record);

// The 编辑时间 stored for an imported text: a valid date and time (as
// "yyyy-MM-dd HH:mm:ss", or the usual variants with "/" or without seconds)
// in the program's form; otherwise no value.
std::optional<QString> normalizedEditTime(const QString& text);

// The keys of the rows seen so far, as 64-bit hashes (8 to 16 bytes a key
// whatever its length): a row duplicates an earlier one by 联系方式 when it has
// one, otherwise by 客户名称.
class SeenKeys {
public:
    SeenKeys();
    ~SeenKeys();
    SeenKeys(const SeenKeys&) = delete;
    SeenKeys& operator=(const SeenKeys&) = delete;

    bool contains(const QStringList& record) const;
    void add(const QStringList& record);

private:
    class Set;
    std::unique_ptr<Set> set_;
};

// Finds the record an imported row duplicates: by 联系方式 when the row has
// one, otherwise by 客户名称. Sees rows added earlier in the same transaction.
class DuplicateFinder {
public:
    explicit DuplicateFinder(Connection& connection);
    ~DuplicateFinder();
    DuplicateFinder(const DuplicateFinder&) = delete;
    DuplicateFinder& operator=(const DuplicateFinder&) = delete;

    // The 序号 of the newest matching record.
    std::optional<qint64> find(const QStringList& record);
    // False while the table is empty, so lookups can be left out.
    bool tableHasRows() const { return hasRows_; }
    // A record was added in the current transaction.
    void noteAdded() { hasRows_ = true; }

private:
    Statement* byContact_;
    Statement* byName_;
    bool hasRows_;
};

// Imports every record of the source in one transaction: rows that are empty
// are skipped; duplicates are skipped, update the record they duplicate, or
// are added, as chosen. Records get new keys; 编辑时间 keeps a valid imported
// time, else `importTime`. Cancelling (ImportCancelled) or any failure rolls
// everything back and rethrows, leaving the database as it was.
ImportTotals importCustomers(Connection& connection, CustomerRecordSource& source,
                             DuplicateChoice duplicates, const QDateTime& importTime,
                             const ImportProgress& progress);

}  // namespace corvane
