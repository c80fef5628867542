#include "TeamCustomers.h"

#include <QVariantList>

#include "TeamConnection.h"
#include "TeamSearchColumns.h"

namespace corvane::team {

namespace {

// The fields as statement values: exactly one per column, however many the
// caller gave, kept as the file keeps texts (no trailing blanks or control
// characters), so that 查询 finds on the server what it finds in a file.
QVariantList fieldValues(const QStringList& fields) {
    QVariantList values;
    const qsizetype count = customerFieldNames().size();
    for (qsizetype field = 0; field < count; ++field)
        values.append(field < fields.size() ? keptText(fields.at(field)) : QString());
    return values;
}

// The search and sort columns' values for `fields`, after them.
void appendSearchValues(QVariantList& values, const QStringList& fields) {
    const TeamSearchValues search = searchValuesOf(fields);
    values << search.terms << search.nameSortKey << search.contactSortKey;
}

// Their markers from `first` on, cast to their types.
QStringList searchMarkers(int first) {
    return {QStringLiteral("$%1::tsvector").arg(first), QStringLiteral("$%1::bytea").arg(first + 1),
            QStringLiteral("$%1::bytea").arg(first + 2)};
}

QString markers(int first, qsizetype count) {
    QStringList list;
    for (qsizetype i = 0; i < count; ++i) list << QStringLiteral("$%1").arg(first + i);
    return list.join(QStringLiteral(", "));
}

}  // namespace

QString TeamChange::message() const {
    switch (outcome) {
        case Outcome::Done:
            return QString();
        case Outcome::Changed:
            return QStringLiteral("该客户已被其他人修改，已重新载入最新内容，请核对后再保存。");
        case Outcome::Gone:
            return QStringLiteral("该客户已被其他人删除。");
    }
    return QString();
}

TeamCustomers::TeamCustomers(TeamConnection& connection) : connection_(connection) {}

TeamCustomer TeamCustomers::add(const QStringList& fields) {
    const QStringList& names = customerFieldNames();
    QVariantList values = fieldValues(fields);
    appendSearchValues(values, fields);
    const TeamResult result = connection_.exec(
        QStringLiteral("INSERT INTO corvane.MyTable(%1, %2) VALUES (%3, %4) RETURNING %5")
            .arg(names.join(QStringLiteral(", ")), searchColumnNames().join(QStringLiteral(", ")),
                 markers(1, names.size()),
                 searchMarkers(int(names.size()) + 1).join(QStringLiteral(", ")),
                 customerSelectList()),
        values);
    return customerFromRow(result, 0);
}

std::optional<TeamCustomer> TeamCustomers::read(qint64 key) {
    const TeamResult result = connection_.exec(
        QStringLiteral("SELECT %1 FROM corvane.MyTable WHERE 序号 = $1").arg(customerSelectList()),
        {key});
    if (result.rowCount() == 0) return std::nullopt;
    return customerFromRow(result, 0);
}

TeamChange TeamCustomers::edit(qint64 key, qint64 rowVersion, const QStringList& fields) {
    const QStringList& names = customerFieldNames();
    QStringList assignments;
    for (qsizetype field = 0; field < names.size(); ++field)
        assignments << QStringLiteral("%1 = $%2").arg(names.at(field)).arg(field + 3);
    const QStringList searchMarkerList = searchMarkers(int(names.size()) + 3);
    for (qsizetype column = 0; column < searchColumnNames().size(); ++column)
        assignments << searchColumnNames().at(column) + QStringLiteral(" = ") +
                           searchMarkerList.at(column);
    QVariantList values{key, rowVersion};
    values.append(fieldValues(fields));
    appendSearchValues(values, fields);
    // One statement: the server checks the version and writes under the
    // row's lock, so an edit committed meanwhile makes this one write nothing.
    const TeamResult result = connection_.exec(
        QStringLiteral("UPDATE corvane.MyTable SET %1 WHERE 序号 = $1 AND 行版本 = $2 RETURNING %2")
            .arg(assignments.join(QStringLiteral(", ")), customerSelectList()),
        values);
    if (result.rowCount() == 0) return refusal(key);
    return {TeamChange::Outcome::Done, customerFromRow(result, 0)};
}

TeamChange TeamCustomers::moveToBin(qint64 key, qint64 rowVersion, const QString& deletedAt) {
    if (connection_.scalar(QStringLiteral("SELECT corvane.MyTable_MoveToBin($1, $2, $3)"),
                           {key, rowVersion, deletedAt}) == QStringLiteral("t"))
        return {};
    return refusal(key);
}

TeamChange TeamCustomers::refusal(qint64 key) {
    // Read afresh rather than in the refused statement: a statement that
    // waited for a colleague's edit still sees the record as it was before.
    const std::optional<TeamCustomer> current = read(key);
    if (!current) return {TeamChange::Outcome::Gone, {}};
    return {TeamChange::Outcome::Changed, *current};
}

}  // namespace corvane::team
