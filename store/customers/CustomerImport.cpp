/*
 * Carries out an import that was planned beforehand: walkImport() pairs the nth record of the
 * source with the nth fate of the plan and hands it to a writer, which inserts or updates.
 * importCustomers() runs that walk inside one transaction, then brings the search index and, where
 * they are current, the sort keys up to date before it commits. Source and plan must describe the
 * same rows in the same order; a differing count ends the import. Cancelling and failing both
 * travel as exceptions, which leave importCustomers() before its commit.
 */
#include "CustomerImport.h"

#include <QDate>
#include <QTime>

#include "Connection.h"
#include "CustomerChanges.h"
#include "ImportPlan.h"
#include "SearchIndex.h"
#include "SortKeyTable.h"
#include "StoreTransaction.h"
#include "TextRules.h"
#include "TypedDate.h"

namespace corvane {

namespace {

// Must give the same shape as normalizedEditTime() builds, since edit times are stored as texts
// and compared as texts.
const QString kStoredTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// An empty text keeps the stored field; 编辑时间 is always set. The texts are
// bound in insert order, then the key.
const QString kUpdateGiven = QStringLiteral(
    "UPDATE MyTable SET 客户名称=coalesce(nullif(?1,''),客户名称),"
    "联系人=coalesce(nullif(?2,''),联系人),联系方式=coalesce(nullif(?3,''),联系方式),"
    "职位=coalesce(nullif(?4,''),职位),客户渠道=coalesce(nullif(?5,''),客户渠道),"
    "类型=coalesce(nullif(?6,''),类型),企业类别=coalesce(nullif(?7,''),企业类别),"
    "行业类别=coalesce(nullif(?8,''),行业类别),编辑时间=?9,级别=coalesce(nullif(?10,''),级别),"
    "备注=coalesce(nullif(?11,''),备注) WHERE 序号=?12");

// Progress is reported (and cancelling noticed) every this many records.
constexpr qint64 kProgressStep = 256;

}  // namespace

Error changedSincePreview() {
    return Error(QStringLiteral("文件的行数与预览时不同，请重新导入。"));
}

bool isEmptyRecord(const QStringList& record) {
    for (int i = 0; i < record.size(); ++i) {
        // A row that holds nothing but a date still counts as empty.
        if (i == importfield::kEditTime) continue;
        if (!trimTrailingControl(record[i]).isEmpty()) return false;
    }
    return true;
}

std::optional<QString> normalizedEditTime(const QString& text) {
    // Dates as owners type them in a 登记日期 or 录入时间 column, too, with or
    // without a time of day. Read as a date and a time apart: a local
    // date-time would look the time zone up, several system calls a row.
    static const QStringList timeFormats = {QStringLiteral("H:m:s"), QStringLiteral("H:m")};
    // Once typedDate() has read the date of "2024-3-5 9:07" as 5 March 2024, "9:07" fails H:m:s,
    // matches H:m, and the result is "2024-03-05 09:07:00".
    const QString trimmed = text.trimmed();
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    const QDate date = typedDate(space < 0 ? trimmed : trimmed.left(space));
    if (!date.isValid()) return std::nullopt;
    // A date without a time of day is stored as midnight.
    QTime time(0, 0);
    if (space >= 0) {
        // Trimmed again because several spaces may stand between date and time.
        const QString timePart = trimmed.mid(space + 1).trimmed();
        time = QTime();
        for (const QString& format : timeFormats)
            if ((time = QTime::fromString(timePart, format)).isValid()) break;
        // An unreadable time rejects the date as well; walkImport() then stores the import time.
        if (!time.isValid()) return std::nullopt;
    }
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           time.toString(QStringLiteral("HH:mm:ss"));
}

ImportTotals walkImport(CustomerRecordSource& source, const ImportPlan& plan,
                        DuplicateChoice duplicates, const QDateTime& importTime,
                        const ImportProgress& progress, ImportedRecordWriter& writer) {
    ImportTotals totals;
    const QString now = importTime.toString(kStoredTimeFormat);
    QStringList record;
    size_t read = 0;
    while (source.next(record)) {
        // Checked before the fate is fetched: a source with more rows than the plan would read
        // past the end of the vector.
        if (read >= plan.fates.size()) throw changedSincePreview();
        const qint64 fate = plan.fates[read++];
        // The count already includes this record, so the first report comes at record 256, before
        // that record is written.
        if (read % kProgressStep == 0 && progress &&
            !progress(static_cast<qint64>(read), source.percentRead()))
            throw ImportCancelled();
        // Replaced for updates too: kUpdateGiven sets this field without a coalesce, so an empty
        // text here would wipe the stored time.
        record[importfield::kEditTime] =
            normalizedEditTime(record[importfield::kEditTime]).value_or(now);
        switch (actionFor(fate, duplicates)) {
            case RowAction::Skip:
                ++totals.skipped;
                break;
            case RowAction::Undecided:
                ++totals.undecided;
                break;
            case RowAction::Add:
                writer.add(record);
                ++totals.added;
                break;
            case RowAction::Update:
                // For an update the fate is itself the key of the record to change.
                writer.update(fate, record);
                ++totals.updated;
                break;
        }
    }
    // The opposite case, a source that ended early: with five fates and four records, read stops
    // at 4. Records are already written by now, so the caller's transaction has to undo them.
    if (read != plan.fates.size()) throw changedSincePreview();
    return totals;
}

namespace {

// The file's statements, prepared once.
class FileRecordWriter : public ImportedRecordWriter {
public:
    explicit FileRecordWriter(Connection& connection)
        : insert_(connection, customerchanges::kInsert), update_(connection, kUpdateGiven) {}
    void add(const QStringList& record) override {
        // The eleven texts take markers 1 to 11 in importfield order; the key of an update follows
        // as marker 12.
        insert_.bindTexts(record);
        insert_.step();
        // A stepped statement has to be reset before it can take the next record's values.
        insert_.reset();
    }
    void update(qint64 key, const QStringList& record) override {
        update_.bindTexts(record);
        update_.bindInt64(12, key);
        update_.step();
        update_.reset();
    }

private:
    Statement insert_;
    Statement update_;
};

}  // namespace

ImportTotals importCustomers(Connection& connection, CustomerRecordSource& source,
                             const ImportPlan& plan, DuplicateChoice duplicates,
                             const QDateTime& importTime, const ImportProgress& progress) {
    StoreTransaction transaction(connection);
    ImportTotals totals;
    {
        // The inner block ends the writer, and with it both prepared statements, before the
        // commit.
        FileRecordWriter writer(connection);
        totals = walkImport(source, plan, duplicates, importTime, progress, writer);
        const qint64 read = static_cast<qint64>(plan.fates.size());
        // Catches a cancel since the last multiple of 256: 600 records report at 256, 512 and here
        // at 600.
        if (progress && !progress(read, 100)) throw ImportCancelled();
        // The search index takes the new records in before they count as
        // imported: the first filter afterwards stays quick.
        bool cancelled = false;
        // Returning false only asks the catch-up to stop, so the flag remembers the cancel and the
        // check afterwards turns it into the exception.
        search::catchUp(connection, [&](qint64, qint64) {
            cancelled = progress && !progress(read, 100);
            return !cancelled;
        });
        if (cancelled) throw ImportCancelled();
        // So do the kept sort keys, when the file has them.
        if (sortkeys::status(connection).current)
            sortkeys::bringUpToDate(connection, [&](qint64, qint64) {
                cancelled = progress && !progress(read, 100);
                return !cancelled;
            });
        if (cancelled) throw ImportCancelled();
    }
    // Reached only when nothing was thrown, so records, search index and sort keys are committed
    // together.
    transaction.commit();
    return totals;
}

std::unique_ptr<CustomerIndex> FileImportTarget::index() {
    return std::make_unique<CustomerIndex>(connection_);
}

ImportTotals FileImportTarget::write(CustomerRecordSource& source, const ImportPlan& plan,
                                     DuplicateChoice duplicates, const QDateTime& importTime,
                                     const ImportProgress& progress) {
    return importCustomers(connection_, source, plan, duplicates, importTime, progress);
}

}  // namespace corvane
