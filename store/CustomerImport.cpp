/*
 * Brings customer records from a row-by-row source into MyTable inside one transaction. A record
 * that is not empty gets its 编辑时间 in the stored form, is checked for a duplicate as the caller
 * chose, and then is skipped, updates an older row or is inserted. Duplicates are found through
 * two prepared lookups or, when skipping into a table that starts empty, in memory through sets of
 * hashed keys. Both ways go by 联系方式 and use 客户名称 only when that is empty, so a change to one rule
 * must be made in the other.
 */
#include "CustomerImport.h"

#include <QDate>
#include <QTime>
#include <memory>
#include <vector>

#include "Connection.h"
#include "CustomerChanges.h"
#include "TextRules.h"

namespace corvane {

namespace {

const QString kStoredTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Lookups use the indexes on 联系方式 and 客户名称; the newest record wins.
const QString kFindByContact =
    QStringLiteral("SELECT 序号 FROM MyTable WHERE 联系方式=:联系方式 ORDER BY 序号 DESC LIMIT 1");
const QString kFindByName =
    QStringLiteral("SELECT 序号 FROM MyTable WHERE 客户名称=:客户名称 ORDER BY 序号 DESC LIMIT 1");
const QString kAnyRecord = QStringLiteral("SELECT 序号 FROM MyTable LIMIT 1");

// The update statement binds the same texts in another order: 职位, 客户名称,
// 联系人, 客户渠道, 类型, 企业类别, 行业类别, 编辑时间, 级别, 备注, 联系方式.
QStringList updateValues(const QStringList& r) {
    // r[3] goes to marker 1 and r[2], 联系方式, to marker 11; marker 12, the 序号 of the row to update,
    // is bound separately by importCustomers.
    return {r[3], r[0], r[1], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[2]};
}

// A set of 64-bit hashes, open addressing: the keys of the rows seen so far
// cost 8 to 16 bytes each, whatever their length.
class HashSet {
public:
    // Returns false when the hash is already there. At least half the slots stay free, so a probe
    // ends at a match or a free slot: with 1024 slots, the 513th key makes the table grow first.
    bool insert(quint64 h) {
        if (h == 0) h = 1;  // 0 marks a free slot
        if ((size_ + 1) * 2 > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            if (slots_[i] == h) return false;
            if (slots_[i] == 0) {
                slots_[i] = h;
                ++size_;
                return true;
            }
        }
    }
    bool contains(quint64 h) const {
        if (h == 0) h = 1;
        // With no slots the mask below would wrap to all ones and index an empty vector.
        if (slots_.empty()) return false;
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            if (slots_[i] == h) return true;
            if (slots_[i] == 0) return false;
        }
    }

private:
    void grow() {
        std::vector<quint64> old;
        old.swap(slots_);
        // Doubling from 1024 keeps the size a power of two, which h & mask needs. The hashes are
        // inserted again because their slots depend on the mask; they fill at most a quarter of
        // the new table, so insert does not call back into grow.
        slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
        size_ = 0;
        for (quint64 h : old)
            if (h) insert(h);
    }
    std::vector<quint64> slots_;
    size_t size_ = 0;
};

// The key's kind and text, hashed with the bits well mixed: the set probes
// neighbouring slots, which clusters on hashes whose low bits repeat.
quint64 keyHash(char16_t kind, const QString& text) {
    quint64 h = 0xCBF29CE484222325ULL ^ kind;  // FNV-1a over the UTF-16 units
    for (QChar c : text) h = (h ^ c.unicode()) * 0x100000001B3ULL;
    // Only the low bits choose a slot, so the shifts fold the high bits down into them between the
    // multiplications.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

// Progress is reported (and cancelling noticed) every this many records.
constexpr qint64 kProgressStep = 256;

}  // namespace

bool isEmptyRecord(const QStringList& record) {
    for (int i = 0; i < record.size(); ++i) {
        if (i == importfield::kEditTime) continue;
        if (!trimTrailingControl(record[i]).isEmpty()) return false;
    }
    return true;
}

std::optional<QString> normalizedEditTime(const QString& text) {
    static const QStringList formats = {
        QStringLiteral("yyyy-MM-dd HH:mm:ss"),
        QStringLiteral("yyyy-M-d H:m:s"),
        QStringLiteral("yyyy/M/d H:m:s"),
        QStringLiteral("yyyy-M-d H:m"),
        QStringLiteral("yyyy/M/d H:m"),
        QStringLiteral("yyyy-M-d"),
        QStringLiteral("yyyy/M/d"),
    };
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // The whole text must fit a format; time parts a format lacks become zero, so “2024/3/5” gives
    // “2024-03-05 00:00:00”.
    for (const QString& format : formats) {
        const QDateTime time = QDateTime::fromString(trimmed, format);
        if (time.isValid()) return time.toString(kStoredTimeFormat);
    }
    return std::nullopt;
}

class SeenKeys::Set {
public:
    HashSet contacts;  // contacts that are not empty
    HashSet names;     // names that are not empty
};

SeenKeys::SeenKeys() : set_(std::make_unique<Set>()) {}
SeenKeys::~SeenKeys() = default;

bool SeenKeys::contains(const QStringList& record) const {
    const QString contact = trimTrailingControl(record[importfield::kContact]);
    // A row with a contact is judged by it alone: after name A with contact 111, A with 222 is
    // new, while A without a contact is a duplicate.
    if (!contact.isEmpty()) return set_->contacts.contains(keyHash(u'c', contact));
    const QString name = trimTrailingControl(record[importfield::kName]);
    return !name.isEmpty() && set_->names.contains(keyHash(u'n', name));
}

// Both keys are stored, since a later row may have only a name to match by.
void SeenKeys::add(const QStringList& record) {
    const QString contact = trimTrailingControl(record[importfield::kContact]);
    const QString name = trimTrailingControl(record[importfield::kName]);
    if (!contact.isEmpty()) set_->contacts.insert(keyHash(u'c', contact));
    if (!name.isEmpty()) set_->names.insert(keyHash(u'n', name));
}

DuplicateFinder::DuplicateFinder(Connection& connection)
    : byContact_(new Statement(connection, kFindByContact)),
      byName_(new Statement(connection, kFindByName)) {
    Statement any(connection, kAnyRecord);
    hasRows_ = any.step();
}

DuplicateFinder::~DuplicateFinder() {
    delete byContact_;
    delete byName_;
}

std::optional<qint64> DuplicateFinder::find(const QStringList& record) {
    // Saves the lookup while the table is empty; noteAdded ends this as soon as the import inserts
    // a row, so later records are looked up.
    if (!hasRows_) return std::nullopt;
    const QString contact = trimTrailingControl(record[importfield::kContact]);
    const QString name = trimTrailingControl(record[importfield::kName]);
    Statement* lookup = !contact.isEmpty() ? byContact_ : !name.isEmpty() ? byName_ : nullptr;
    if (!lookup) return std::nullopt;
    lookup->bindTexts({contact.isEmpty() ? name : contact});
    std::optional<qint64> key;
    if (lookup->step()) key = lookup->int64(0);
    // Ends the read so the statement can be bound again for the next record.
    lookup->reset();
    return key;
}

ImportTotals importCustomers(Connection& connection, CustomerRecordSource& source,
                             DuplicateChoice duplicates, const QDateTime& importTime,
                             const ImportProgress& progress) {
    ImportTotals totals;
    const QString now = importTime.toString(kStoredTimeFormat);
    // Takes the write lock at once, so no other connection can write between a duplicate lookup
    // and the insert or update that rests on it.
    connection.execSQL(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        {
            // The statements live in this inner block so that they are destroyed before COMMIT or
            // ROLLBACK runs.
            Statement insert(connection, customerchanges::kInsert);
            std::unique_ptr<Statement> update;
            if (duplicates == DuplicateChoice::Update)
                update = std::make_unique<Statement>(connection, customerchanges::kUpdate);
            DuplicateFinder finder(connection);
            // Into an empty table, skipped duplicates can only be of earlier
            // rows: their keys are remembered instead of looked up.
            const bool keysInMemory = duplicates == DuplicateChoice::Skip && !finder.tableHasRows();
            SeenKeys seen;
            QStringList record;
            qint64 read = 0;
            while (source.next(record)) {
                ++read;
                // First called at record 256. An empty progress function is allowed; the import
                // then can't be cancelled.
                if (read % kProgressStep == 0 && progress && !progress(read, source.percentRead()))
                    throw ImportCancelled();
                if (isEmptyRecord(record)) {
                    ++totals.skipped;
                    continue;
                }
                record[importfield::kEditTime] =
                    normalizedEditTime(record[importfield::kEditTime]).value_or(now);
                if (keysInMemory) {
                    // Looked up before it is added, or each row would match itself.
                    const bool duplicate = seen.contains(record);
                    seen.add(record);
                    if (duplicate) {
                        ++totals.skipped;
                        continue;
                    }
                } else if (duplicates != DuplicateChoice::AddAnyway) {
                    if (const std::optional<qint64> key = finder.find(record)) {
                        if (duplicates == DuplicateChoice::Skip) {
                            ++totals.skipped;
                            continue;
                        }
                        // Reached only for Update, the one choice for which this statement was
                        // made.
                        update->bindTexts(updateValues(record));
                        update->bindInt64(12, *key);
                        update->step();
                        update->reset();
                        ++totals.updated;
                        continue;
                    }
                }
                insert.bindTexts(record);
                insert.step();
                insert.reset();
                finder.noteAdded();
                ++totals.added;
            }
            // A last chance to cancel: throwing here is still before COMMIT, so the rows are
            // rolled back.
            if (progress && !progress(read, 100)) throw ImportCancelled();
        }
        connection.execSQL(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            connection.execSQL(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The engine has already rolled back (it does so on some failures).
        }
        throw;
    }
    return totals;
}

}  // namespace corvane
