#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// The columns a user writes of one customer, in the order CustomerRecords
// takes and gives them.
inline QStringList customerRecordColumns() {
    return {QStringLiteral("客户名称"), QStringLiteral("联系人"),   QStringLiteral("联系方式"),
            QStringLiteral("职位"),     QStringLiteral("客户渠道"), QStringLiteral("类型"),
            QStringLiteral("企业类别"), QStringLiteral("行业类别"), QStringLiteral("编辑时间"),
            QStringLiteral("级别"),     QStringLiteral("备注")};
}

// The column that holds a record's row version where the engine keeps one:
// it goes up with every change, so that a change based on an older version
// can be refused.
inline constexpr char16_t kRowVersionColumn[] = u"行版本";

// What became of an edit or a deletion of one customer.
struct RecordChange {
    enum class Outcome {
        Done,     // written
        Changed,  // someone else changed the record since it was loaded: nothing written
        Gone,     // the record is not there (deleted since, or never loaded)
    };
    Outcome outcome = Outcome::Done;
    // After Done (an edit) or Changed: the record as stored now, in
    // customerRecordColumns() order, and its row version.
    QStringList current;
    qint64 rowVersion = 0;
    // What the user is told when it was not done.
    QString message;

    bool done() const { return outcome == Outcome::Done; }
};

// The customer records as the window's commands change them, one at a time,
// whichever engine holds them: the encrypted file, or the team's server,
// where colleagues change the same records. A change names the row version
// the editing panel loaded (0 where the engine keeps none) and is refused,
// writing nothing, when the record moved on since. Failures throw Error.
class CustomerRecords {
public:
    virtual ~CustomerRecords() = default;

    struct Added {
        qint64 key = 0;
        qint64 rowVersion = 0;
    };
    // `fields` in customerRecordColumns() order.
    virtual Added add(const QStringList& fields) = 0;
    virtual RecordChange edit(qint64 key, qint64 rowVersion, const QStringList& fields) = 0;
    // Moves the record into the recycle bin with its follow-ups. `keyText` is
    // the listed record's 序号 as the grid shows it.
    virtual RecordChange moveToBin(const QString& keyText, qint64 rowVersion) = 0;
    // The record's 类型 as stored (what the status listings compare); empty
    // when there is no such record.
    virtual QString storedStatus(qint64 key) = 0;
};

}  // namespace corvane
