#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace corvane {

class Connection;

// The customer list behind the grid: the result of one SELECT over the open
// connection, with a current row. Only the keys of its rows are held; the
// texts of the rows on screen are read a page at a time and cached.
class Query : public QObject {
    Q_OBJECT
public:
    Query(const QString& name, Connection* connection, QObject* parent = nullptr);
    ~Query() override;

    const QString& name() const;
    Connection* connection() const;
    void setConnection(Connection* connection);

    // Gives the list its statement and values; this closes the list.
    void setSQL(const QString& sql, const QStringList& values = {});
    const QString& sql() const;
    const QStringList& values() const;

    // Runs the statement; the first row becomes current (none when empty).
    void open();
    void close();
    bool isOpen() const;

    // Runs the statement again and restores the current row: the same record
    // if still listed, else the same row number, else the last row.
    // Fails with "<name>: Cannot perform this operation on a closed dataset".
    void refresh();

    // Moving on a closed list fails as refresh() does; on an empty list they
    // do nothing.
    void first();
    void next();
    void last();

    // Current row, 0-based; -1 when the list is closed or empty.
    int recNo() const;
    // Makes a row current (the grid's moves); out-of-range rows are ignored.
    void setRecNo(int row);

    int recordCount() const;  // 0 when closed
    int fieldCount() const;   // 0 when closed
    QString fieldName(int field) const;
    QString displayLabel(int field) const;  // the column name

    // A field of the current row, as text ("" without a current row). Fails
    // with "<name>: Field '<field>' not found" when the list has no such field.
    QString fieldText(const QString& fieldName) const;
    // Any cell, as text; reads its page when not cached. "" outside the list.
    QString text(int row, int field) const;

    // Rows read and cached together.
    static constexpr int kPageRows = 64;
    static constexpr int kCachedPages = 4;

    // True when the open list holds only the keys of its rows (the customer
    // list statements); false when it holds the rows of a statement it could
    // not list by keys.
    bool listsByKeys() const;
    // Bytes the open list holds for its rows, the page cache not counted.
    qint64 listBytes() const;

signals:
    // The rows are about to be replaced (the old rows are still readable).
    void listAboutToReset();
    // The rows were replaced: opened, closed or refreshed.
    void listReset();
    // The current row moved (also after listReset).
    void currentRowChanged(int row);

private:
    class Private;
    Private* d;
};

}  // namespace corvane
