/*
 * Decides, before anything is written, what an import does with each row of a file. Texts are
 * turned into matching keys whose first letter tells a contact key (d or t) from a name key (n),
 * and the table's records are kept as sorted pairs of key hash and 序号. CustomerIndex has its
 * source read all keys at construction; ImportPlanner then takes the rows in file order, since a
 * row's fate depends on the rows before it. The resulting plan holds fates that do not depend on
 * the duplicate choice; actionFor() joins the two, so the choice can change without planning
 * again.
 */
#include "ImportPlan.h"

#include <algorithm>

#include "Connection.h"
#include "TextRules.h"

namespace corvane {

namespace {

QString cleaned(const QString& text) { return trimTrailingControl(text).trimmed(); }

// 联系方式 as rows and records are compared: its digits when it holds seven
// or more ("138-0000-0000" is "13800000000"), else its text.
QString contactKey(const QString& contact) {
    // Digits of other scripts, such as full-width ones, are folded to 0-9 by digitValue(). The
    // letters d and t keep the two forms apart: "12-34" has only four digits and becomes "t12-34",
    // not "d1234".
    const QString text = cleaned(contact);
    if (text.isEmpty()) return {};
    QString digits;
    for (QChar c : text)
        if (c.isDigit()) digits += QChar(u'0' + c.digitValue());
    if (digits.size() >= 7) return QLatin1Char('d') + digits;
    return QLatin1Char('t') + text;
}

// For rows and records without 联系方式: 客户名称 and 联系人 together.
QString nameKey(const QString& name, const QString& linkman) {
    // The 0x1F between the parts keeps "ab" with "c" apart from "a" with "bc". The result is never
    // empty, even for two empty texts, which lets the CustomerIndex constructor look at the first
    // character unchecked.
    return QLatin1Char('n') + cleaned(name) + QChar(0x1F) + cleaned(linkman);
}

// The key a row is matched by; empty when it has neither 联系方式 nor 客户名称.
QString rowKey(const QStringList& record) {
    const QString contact = contactKey(record[importfield::kContact]);
    if (!contact.isEmpty()) return contact;
    if (cleaned(record[importfield::kName]).isEmpty()) return {};
    return nameKey(record[importfield::kName], record[importfield::kLinkman]);
}

// FNV-1a over the UTF-16 units, its bits mixed so that neighbouring slots of
// the set below do not cluster.
quint64 mix(quint64 h) {
    // Each step can be undone, so different inputs give different outputs. Record numbers mixed
    // this way therefore never collide in the set of matched records.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

quint64 keyHash(const QString& text) {
    quint64 h = 0xCBF29CE484222325ULL;
    for (QChar c : text) h = (h ^ c.unicode()) * 0x100000001B3ULL;
    return mix(h);
}

// A set of 64-bit hashes, open addressing: 8 to 16 bytes an entry.
class HashSet {
public:
    bool insert(quint64 h) {
        if (h == 0) h = 1;  // 0 marks a free slot
        // Growing before the table is more than half full leaves a free slot, without which the
        // search below would not end for a new hash. 1024 slots hold 512 entries; the next insert
        // doubles them. The slot count must stay a power of two for the mask to work.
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

private:
    // Slots depend on the mask, so each hash is inserted afresh. The doubled table is at most
    // about a quarter full, so these inserts do not call grow() again.
    void grow() {
        std::vector<quint64> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
        size_ = 0;
        for (quint64 h : old)
            if (h) insert(h);
    }
    std::vector<quint64> slots_;
    size_t size_ = 0;
};

// Index into ImportPlan::byKind.
int kindOf(qint64 fate) { return fate > 0 ? 5 : static_cast<int>(-fate); }

// One fate for each index kindOf() gives, in the same order; the final 1 stands for any matched
// 序号. A new fate needs its place here, in kindOf() and in byKind.
constexpr qint64 kRepresentative[6] = {rowfate::kNew,      rowfate::kEmpty, rowfate::kAmbiguous,
                                       rowfate::kRepeated, rowfate::kTaken, 1};

}  // namespace

// The order of the tests matters: an empty row is skipped even under AddAnyway, while AddAnyway
// adds ambiguous, repeated and taken rows too. Skip comes before the last line, so a taken row is
// undecided only when matches are to be updated.
RowAction actionFor(qint64 fate, DuplicateChoice choice) {
    if (fate == rowfate::kEmpty) return RowAction::Skip;
    if (choice == DuplicateChoice::AddAnyway || fate == rowfate::kNew) return RowAction::Add;
    if (fate == rowfate::kAmbiguous) return RowAction::Undecided;
    if (fate == rowfate::kRepeated) return RowAction::Skip;
    if (choice == DuplicateChoice::Skip) return RowAction::Skip;
    return fate == rowfate::kTaken ? RowAction::Undecided : RowAction::Update;
}

// With byKind {10, 2, 1, 3, 1, 4} and the choice Skip, 10 are added, 2+3+1+4 = 10 skipped and 1 is
// undecided; the 2 empty rows are counted again in `empty`.
ImportCounts ImportPlan::counts(DuplicateChoice choice) const {
    ImportCounts c;
    for (int kind = 0; kind < 6; ++kind) {
        const qint64 n = byKind[kind];
        switch (actionFor(kRepresentative[kind], choice)) {
            case RowAction::Add:
                c.added += n;
                break;
            case RowAction::Update:
                c.updated += n;
                break;
            case RowAction::Skip:
                c.skipped += n;
                break;
            case RowAction::Undecided:
                c.undecided += n;
                break;
        }
    }
    c.empty = byKind[kindOf(rowfate::kEmpty)];
    return c;
}

QList<PlannedRow> ImportPlan::rowsOf(RowAction action, DuplicateChoice choice, int limit) const {
    // Each fate keeps its first rows, so the first rows of an action are all here.
    QList<PlannedRow> rows;
    // Holds for a limit up to kPlannedSamples; beyond that the list may be shorter than the
    // action's count. Empty rows have no samples, so Skip never shows them.
    for (const PlannedRow& row : samples)
        if (rows.size() < limit && actionFor(row.fate, choice) == action) rows.append(row);
    return rows;
}

QString matchingKey(const QString& contact, const QString& name, const QString& linkman) {
    const QString key = contactKey(contact);
    return key.isEmpty() ? nameKey(name, linkman) : key;
}

namespace {

// The records of a database file.
class FileCustomerKeys final : public CustomerKeySource {
public:
    explicit FileCustomerKeys(Connection& connection) : connection_(connection) {}

    // Must run before hasKey() and record(), which use the two statements prepared at its end.
    void readKeys(const std::function<void(qint64, const QString&)>& take) override {
        {
            Statement all(connection_,
                          QStringLiteral("SELECT 序号, 联系方式, 客户名称, 联系人 FROM MyTable"));
            while (all.step())
                take(all.int64(0), matchingKey(all.text(1), all.text(2), all.text(3)));
        }
        keysOf_ = std::make_unique<Statement>(
            connection_,
            QStringLiteral("SELECT 联系方式, 客户名称, 联系人 FROM MyTable WHERE 序号=?"));
        recordOf_ = std::make_unique<Statement>(
            connection_, QStringLiteral("SELECT * FROM MyTable WHERE 序号=?"));
    }

    bool hasKey(qint64 key, const QString& wanted) override {
        keysOf_->bindInt64(1, key);
        // The texts are compared before the reset, as a row's columns cannot be read after it.
        const bool same = keysOf_->step() && matchingKey(keysOf_->text(0), keysOf_->text(1),
                                                         keysOf_->text(2)) == wanted;
        keysOf_->reset();
        return same;
    }

    QStringList record(qint64 key) override {
        QStringList texts;
        recordOf_->bindInt64(1, key);
        if (recordOf_->step())
            for (int c = 0; c < recordOf_->columnCount(); ++c) texts << recordOf_->text(c);
        recordOf_->reset();
        return texts;
    }

private:
    Connection& connection_;
    std::unique_ptr<Statement> keysOf_;
    std::unique_ptr<Statement> recordOf_;
};

}  // namespace

CustomerIndex::CustomerIndex(Connection& connection)
    : CustomerIndex(std::make_unique<FileCustomerKeys>(connection)) {}

CustomerIndex::CustomerIndex(std::unique_ptr<CustomerKeySource> source)
    : source_(std::move(source)) {
    // Only the hash is kept, not the text. Sorting the pairs allows the binary search in matches()
    // and puts records with the same key in order of 序号.
    source_->readKeys([this](qint64 key, const QString& matching) {
        (matching.front() == QLatin1Char('n') ? names_ : contacts_)
            .emplace_back(keyHash(matching), key);
    });
    std::sort(contacts_.begin(), contacts_.end());
    std::sort(names_.begin(), names_.end());
    contacts_.shrink_to_fit();
    names_.shrink_to_fit();
}

CustomerIndex::~CustomerIndex() = default;

QList<qint64> CustomerIndex::matches(const QStringList& record, int limit) {
    QList<qint64> found;
    const QString key = rowKey(record);
    if (key.isEmpty()) return found;
    const std::vector<Entry>& entries = key.front() == QLatin1Char('n') ? names_ : contacts_;
    const quint64 hash = keyHash(key);
    // An entry with 0 sorts before those of the same hash with a positive 序号, so the search lands
    // on the first of them. The limit counts confirmed matches only.
    auto it = std::lower_bound(entries.begin(), entries.end(), Entry{hash, 0});
    for (; it != entries.end() && it->first == hash && found.size() < limit; ++it)
        // The same hash is not yet the same key: the record itself says.
        if (source_->hasKey(it->second, key)) found.append(it->second);
    return found;
}

// Defined here so that the header need not know HashSet; the planner's constructor and destructor
// are in this file because they need the complete type.
class ImportPlanner::Seen {
public:
    HashSet newKeys;  // keys of rows that match no record
    HashSet matched;  // records matched so far
};

ImportPlanner::ImportPlanner(CustomerIndex& index)
    : index_(index), seen_(std::make_unique<Seen>()) {}

ImportPlanner::~ImportPlanner() = default;

// Two rows that match only record 57 get the fates 57 and kTaken; two with the same key and no
// record get kNew and kRepeated. A row with neither contact nor name has no key, so it stays kNew
// however often it occurs. An ambiguous row does not mark its records as matched.
void ImportPlanner::add(const QStringList& record, qint64 rowNumber) {
    qint64 fate = rowfate::kNew;
    QList<qint64> found;
    if (isEmptyRecord(record)) {
        fate = rowfate::kEmpty;
    } else if (const QString key = rowKey(record); !key.isEmpty()) {
        // Two matches are enough to tell an ambiguous row from a single match.
        if (!index_.empty()) found = index_.matches(record, 2);
        if (found.size() > 1)
            fate = rowfate::kAmbiguous;
        else if (found.size() == 1)
            fate = seen_->matched.insert(mix(static_cast<quint64>(found[0]))) ? found[0]
                                                                              : rowfate::kTaken;
        else if (!seen_->newKeys.insert(keyHash(key)))
            fate = rowfate::kRepeated;
    }
    plan_.fates.push_back(fate);
    const int kind = kindOf(fate);
    ++plan_.byKind[kind];
    // The fate is already counted here; only the preview's copy is limited. The matched record is
    // read for sampled rows alone, which bounds those reads by kind and not by the file's size.
    if (fate == rowfate::kEmpty || sampled_[kind] >= kPlannedSamples) return;
    ++sampled_[kind];
    PlannedRow row;
    row.rowNumber = rowNumber;
    row.fate = fate;
    row.record = record;
    row.keys = found;
    if (!found.isEmpty()) row.matched = index_.record(found.first());
    plan_.samples.append(std::move(row));
}

}  // namespace corvane
