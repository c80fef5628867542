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
class CustomerIndex;
struct ImportPlan;

// A customer record as the import brings it: the eleven texts of the insert
// statement in the order of its markers (客户名称, 联系人, 联系方式, 职位,
// 客户渠道, 类型, 企业类别, 行业类别, 编辑时间, 级别, 备注).
namespace importfield {
inline constexpr int kName = 0;
inline constexpr int kLinkman = 1;
inline constexpr int kContact = 2;
inline constexpr int kPosition = 3;
inline constexpr int kChannel = 4;
inline constexpr int kStatus = 5;
inline constexpr int kEnterprise = 6;
inline constexpr int kIndustry = 7;
inline constexpr int kEditTime = 8;
inline constexpr int kLevel = 9;
inline constexpr int kRemark = 10;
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
    qint64 skipped = 0;    // duplicates skipped and empty rows
    qint64 undecided = 0;  // rows matching no record for certain: skipped
};

// Called every few hundred records with the records read so far and the
// percentage of the input; returning false cancels the import.
using ImportProgress = std::function<bool(qint64 records, int percent)>;

// The import was cancelled; nothing was changed.
class ImportCancelled : public Error {
public:
    ImportCancelled() : Error(QStringLiteral("导入已取消，数据库没有任何改动。")) {}
};

// The file gave other rows than the plan was made for (it changed since the
// preview): nothing is imported.
Error changedSincePreview();

// Where the import puts the records, in the file's order: the file's
// statements or the team server's batches.
class ImportedRecordWriter {
public:
    virtual ~ImportedRecordWriter() = default;
    virtual void add(const QStringList& record) = 0;
    // Only the fields whose texts are not empty change.
    virtual void update(qint64 key, const QStringList& record) = 0;
};

// Reads every record of `source` and hands it to `writer` as `plan` decided
// under `duplicates`, its 编辑时间 as normalizedEditTime() gives it or
// `importTime`; counts what became of each. Throws ImportCancelled when the
// progress stops it, and changedSincePreview() when the source no longer has
// the plan's records. The caller holds the transaction.
ImportTotals walkImport(CustomerRecordSource& source, const ImportPlan& plan,
                        DuplicateChoice duplicates, const QDateTime& importTime,
                        const ImportProgress& progress, ImportedRecordWriter& writer);

// True when every text but 编辑时间 is empty once trailing blanks and control
// characters are dropped: such rows are skipped.
bool isEmptyRecord(const QStringList& record);

// The 编辑时间 stored for an imported text: a date as owners type it (see
// TypedDate.h, a year always given), with or without a time of day (H:m:s or
// H:m), in the program's form; otherwise no value.
std::optional<QString> normalizedEditTime(const QString& text);

// Imports every record of the source in one transaction as `plan` decided
// for it (see ImportPlan.h): new records get new keys; an update keeps the
// record's 序号 and changes only the fields whose texts are not empty.
// 编辑时间 keeps a valid imported time, else `importTime`. Cancelling
// (ImportCancelled) or any failure rolls everything back and rethrows,
// leaving the database as it was.
ImportTotals importCustomers(Connection& connection, CustomerRecordSource& source,
                             const ImportPlan& plan, DuplicateChoice duplicates,
                             const QDateTime& importTime, const ImportProgress& progress);

// What an import needs from the engine that holds the customers: the records
// to plan the rows against, and the writing, with importCustomers()'s
// contract.
class ImportTarget {
public:
    virtual ~ImportTarget() = default;
    // The matching keys of the records as they are now. Let go of it before write().
    virtual std::unique_ptr<CustomerIndex> index() = 0;
    virtual ImportTotals write(CustomerRecordSource& source, const ImportPlan& plan,
                               DuplicateChoice duplicates, const QDateTime& importTime,
                               const ImportProgress& progress) = 0;
};

// The customers of a database file.
class FileImportTarget final : public ImportTarget {
public:
    explicit FileImportTarget(Connection& connection) : connection_(connection) {}
    std::unique_ptr<CustomerIndex> index() override;
    ImportTotals write(CustomerRecordSource& source, const ImportPlan& plan,
                       DuplicateChoice duplicates, const QDateTime& importTime,
                       const ImportProgress& progress) override;

private:
    Connection& connection_;
};

}  // namespace corvane
