#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ListingEngine.h"

namespace corvane {

class Connection;

// The customer list behind the grid: the result of one SELECT over a listing
// engine (the open file's connection, or the team's server), with a current
// row. Only the keys of its rows are held; the
// texts of the rows on screen are read a page at a time and cached.
//
// A listing of many records is shown before all its keys are read: opening
// (and refreshing) reads the number of records and the first keys only; the
// rest are read in short slices from the event loop, and at once up to any
// row that is asked for before then. Rows, order, count and current row are
// exactly those of reading every key at once.
class Query : public QObject {
    Q_OBJECT
    struct Rows;  // one run of the statement

public:
    // Lists the file of `connection`.
    Query(const QString& name, Connection* connection, QObject* parent = nullptr);
    // Lists through `engine` (connection() is then null).
    Query(const QString& name, std::unique_ptr<ListingEngine> engine, QObject* parent = nullptr);
    ~Query() override;

    const QString& name() const;
    Connection* connection() const;
    // Lists the file of `connection` from now on; this closes the list.
    void setConnection(Connection* connection);
    // Lists through `engine` from now on (connection() is then null); this
    // closes the list.
    void setEngine(std::unique_ptr<ListingEngine> engine);
    // What the list reads through; null without a connection.
    ListingEngine* engine() const;

    // Gives the list its statement and values; this closes the list.
    void setSQL(const QString& sql, const QStringList& values = {});
    const QString& sql() const;
    const QStringList& values() const;

    // Runs the statement; the first row becomes current (none when empty).
    void open();
    // setSQL() then open(), with the rows replaced once instead of emptied
    // first: the grid lays out its rows once. A failing statement leaves the
    // list closed, as setSQL() would.
    void reopen(const QString& sql, const QStringList& values = {});
    void close();
    bool isOpen() const;

    // Runs the statement again and restores the current row: the same record
    // if still listed, else the same row number, else the last row.
    // Fails with "<name>: Cannot perform this operation on a closed dataset".
    void refresh();

    // --- Changes without running the statement again ---
    //
    // A command that inserts, updates or deletes one customer record notes the
    // change right before its statement(s) and applies it right after they
    // succeeded:
    //     const Query::ChangeNote note = list.noteChange(Query::Change::Update, keyText);
    //     connection.execSQL(...);  // may run more statements, in a transaction
    //     list.applyChange(note);
    // applyChange() gives exactly what refresh() would: when the list still
    // matched the table before the change and nothing else wrote to the file
    // in between, it inserts, keeps or removes the one key (asking the engine
    // whether the record belongs to the listing); otherwise it runs refresh().
    // Failing statements skip applyChange(): the list stays as it was.
    // An insert's command may put the new record's key into the note after
    // its statement; without it the engine's last insert is taken (when the
    // engine knows none, applyChange() refreshes).
    enum class Change { Insert, Update, Delete };
    struct ChangeNote {
        Change change = Change::Insert;
        // The record updated or deleted, if it exists; the record inserted.
        std::optional<qint64> key;
        bool listedBefore = false;  // the record belonged to the listing
        bool incremental = false;   // false: applyChange() refreshes
        quint64 generation = 0;
        DataMark mark;
    };
    // keyText: the 序号 the update or deletion names, as the statement binds
    // it (ignored for an insert).
    ChangeNote noteChange(Change change, const QString& keyText = {});
    // True when the keys were put in place without running the statement.
    // Fails as refresh() does on a closed list.
    bool applyChange(const ChangeNote& note);
    // Records another connection changed (the changes are stored): each of
    // `keys` is put in or taken out as its record now belongs to the listing
    // or not, and the rows on screen are read again; the current record stays
    // current. A listing that cannot move keys (an order of its own, rows
    // not listed by keys) runs refresh() instead. True when the keys were
    // moved in place. Fails as refresh() does on a closed list.
    bool applyOthersChanges(const std::vector<qint64>& keys);

    // --- Another order of keys (filters, sorts) ---
    //
    // The listing as a key view sees it.
    class Listing {
    public:
        // The listing's keys in its own order; reads any keys not yet read.
        const std::vector<qint64>& keys() const;
        int count() const;
        // Whether the record belongs to the listing (a key lookup).
        bool contains(qint64 key) const;
        const QString& sql() const;
        const QStringList& values() const;

    private:
        friend class Query;
        Listing(const Query* query, Rows* rows) : query_(query), rows_(rows) {}
        const Query* query_;
        Rows* rows_;
    };
    // A key view returns the keys to show, in the order to show them, usually
    // a subset of the listing's (filtered and/or sorted). Keys of records that
    // are gone show only their 序号.
    using KeyView = std::function<std::vector<qint64>(const Listing& listing)>;
    // Shows the keys of `view` instead of the listing's own, at once and after
    // every open, refresh and change, until another view or an empty one
    // (back to the listing's own keys) is set. Setting it keeps the current
    // record if shown, else the row number (or the last row), as refresh()
    // does; a closed list just keeps the view for its next open.
    void setKeyView(KeyView view);
    bool hasKeyView() const;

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
    // with "<name>: Field '<field>' not found" when the list has no such field,
    // and with the engine's message when the row cannot be read.
    QString fieldText(const QString& fieldName) const;
    // Any cell, as text; reads its page when not cached. "" outside the list.
    // A page the engine cannot read shows its rows blank but for the 序号 and
    // is reported once by rowsUnreadable(), not again until the list changes.
    QString text(int row, int field) const;

    // Rows read and cached together.
    static constexpr int kPageRows = 64;
    static constexpr int kCachedPages = 4;

    // Keys read when a listing opens (a listing this short is read whole and
    // needs no count), and keys read by each later slice.
    static constexpr int kHeadKeys = 2048;
    static constexpr int kSliceKeys = 65536;
    // For tests: other sizes, to put small tables through the same steps.
    void setKeyBatches(int headKeys, int sliceKeys);

    // True when the open list holds only the keys of its rows (the customer
    // list statements); false when it holds the rows of a statement it could
    // not list by keys.
    bool listsByKeys() const;
    // True when every key of the open listing has been read.
    bool keysComplete() const;
    // Reads every key not yet read (what the slices would do).
    void completeKeys();
    // Bytes the open list holds for its rows, the page cache not counted.
    qint64 listBytes() const;

signals:
    // The rows are about to be replaced (the old rows are still readable).
    void listAboutToReset();
    // The rows were replaced: opened, closed or refreshed.
    void listReset();
    // The current row moved (also after listReset).
    void currentRowChanged(int row);
    // Rows on screen could not be read; `message` is the engine's. Sent
    // through the event loop, never from inside a paint.
    void rowsUnreadable(const QString& message);

private:
    class Private;
    Private* d;
};

}  // namespace corvane
