#pragma once

#include "platform/Error.h"
#include "platform/db/Field.h"
#include "platform/db/KeyWindow.h"
#include "platform/db/Row.h"
#include "platform/db/RowCount.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class DataSource;
class Transaction;
enum class DataEvent;

enum class DataSetState { Inactive, Browse, Edit, Insert };

// What a post-error handler decides: let the error reach the user, or end
// the post in silence (the handler has told the user itself).
enum class PostErrorAction { Fail, Abort };

// A set of rows with a current record, fields, states and events. Rows are
// fetched from the source as navigation needs them.
//
// A data set ordered by a unique key may read by key (setWindowKey): it then
// holds a window of rows around the current record instead of every row
// read, and reads the rows next to it by key as the moves need them (first
// and last read there directly; a locate by the key reads the rows around
// it). Row numbers (recNo, recordCount, moveTo, valueAt) are those of the
// window (a grid would show only the window: grids stay on data sets read
// through a cursor); onFirstRecord and onLastRecord tell the ends. The
// current record always has its neighbours in the window, unless it is the
// first or the last, so bof, eof and the navigator know without reading. A
// record inserted and posted stays where it was inserted while the window
// holds it; once the window has moved past it, it is read again in its
// place in key order.
//
// The order of events (on which the business rules rely):
// - insert: a pending edit is posted (or dropped when nothing in it changed);
//   before insert; the key is drawn; new record; after insert; after scroll;
// - edit: the record is read again from the source (a record gone there
//   leaves the set and the edit is refused); before edit (not again while
//   editing); on an empty data set an insert instead;
// - post: the controls write their values; before post; the required check
//   and the write, whose failure goes to the post-error handler; after post
//   (which commits: when it fails because the connection was lost, the
//   record is edited again as it was, its post not known to be stored).
//   A write the source refuses because another workstation changed or
//   deleted the record since it was read fails as a conflict (see
//   settleConflict) and reaches the post-error handler like any failure;
// - cancel of an insert drops the record and runs after scroll; cancel of an
//   edit runs nothing;
// - delete: the delete, then after scroll; a record being inserted is
//   cancelled instead; an empty data set refuses;
// - any move: a pending edit is posted (or dropped); then after scroll;
// - open: lookup data sets first; after open; after scroll when not empty.
// The controls hear an insert, a delete and the cancel of an insert once the
// position has settled, before the event that completes it: each kind of
// change once (fields set by the new-record rules as the record's change).
class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(const QString &name, QObject *parent = nullptr);

    // A data set read by key holds a window of rows around the current one:
    // it reads this many at a time, and keeps at most kWindowCapacity.
    static constexpr int kWindowRows = 64;
    static constexpr int kWindowCapacity = 3 * kWindowRows;
    ~DataSet() override;

    // --- fields -----------------------------------------------------------
    // A persistent field bound to a column; its type comes from the column.
    Field &addField(const QString &column, const QString &fieldName = {});
    Field &addLookupField(const QString &name, const QString &fieldName, const QString &keyField,
                          DataSet &lookupDataSet, const QString &lookupKey, const QString &lookupResult,
                          int size = 0);
    Field &addCalculatedField(const QString &name, const QString &fieldName, QMetaType::Type type,
                              std::function<QVariant(const DataSet &, int)> calculate);
    Field *findField(const QString &fieldName) const;
    Field &fieldByName(const QString &fieldName) const; // refuses an unknown name
    const std::vector<std::unique_ptr<Field>> &fields() const { return fields_; }

    // --- state and position ------------------------------------------------
    DataSetState state() const { return state_; }
    bool active() const { return state_ != DataSetState::Inactive; }
    bool editing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }
    bool modified() const { return modified_; }
    bool isEmpty() const;
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    int recNo() const { return current_; }    // 0-based; -1 when empty
    int recordCount() const;                  // rows fetched so far (held, read by key)
    bool allFetched() const { return allFetched_; } // the rows held reach the last one
    // Whether the current record is the first (the last) of all the rows;
    // true on an empty data set.
    bool onFirstRecord() const { return current_ <= 0 && startsAtFirst_; }
    bool onLastRecord() const { return allFetched_ && current_ >= recordCount() - 1; }
    bool readsByKey() const { return windowKey_ != nullptr; }
    bool heldFromFirst() const { return startsAtFirst_; } // the rows held begin with the first
    void fetchAll();
    bool fetchMore(int count); // false when the source is exhausted

    // --- operations --------------------------------------------------------
    void open();
    void close();
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row); // makes a fetched row current
    // Moves to the first row whose field equals value; false (and no move)
    // when none does. Text compares exactly, numbers by value.
    bool locate(const QString &fieldName, const QVariant &value);
    // Read by key: moves to the first row whose key is key or above it, or
    // to the last row when there is none (a jump to a place in the list).
    void locateNearest(const QVariant &key);
    // How many rows the whole data set has, and its lowest and highest key,
    // where a data set read by key counts them (count -1 while unknown);
    // rowSpanChanged tells when it becomes known.
    virtual RowSpan rowSpan() const { return {}; }
    // The key field the rows are read by, or nullptr.
    const Field *windowKeyField() const { return windowKey_; }
    // The value of resultField in the first row whose keyField equals key,
    // without moving; invalid when there is none.
    QVariant lookup(const QString &keyField, const QVariant &key, const QString &resultField);

    void insert();
    void append();
    void edit();
    // The current record's values, each as stored, by field position: as
    // read (while editing: when the edit began) or as edited now.
    enum class RecordValues { AsRead, AsEdited };
    std::vector<QVariant> recordValues(RecordValues which) const;
    // Begins an edit of the current record against values read earlier (as
    // recordValues gave them), not those stored now: the post writes what
    // is typed from here on and finds a change made meanwhile elsewhere to
    // those columns a conflict. The before-edit rules judge the record as
    // stored now.
    void editAsRead(const std::vector<QVariant> &asRead);
    void post();
    void cancel();
    void deleteRecord();
    // Reads the current record again from the source.
    void refreshRecord();
    // The same without posting or dropping pending edits first (of this
    // data set or its details), as an edit begins; a record gone from the
    // source leaves the set and the call is refused.
    void readCurrentAgain();
    // Posts or drops a pending edit, as a move would.
    void checkBrowseMode();
    // Asks the bound controls to write what they hold into the fields.
    void updateRecord();
    // Holds back what the controls and detail data sets are told (calls
    // nest), so a walk over the rows repaints nothing; the last
    // enableControls tells each kind of change held back once. Requests to
    // the controls (update record, check browse mode) are never held.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return controlsDisabled_ > 0; }
    // True while enableControls tells one of several held kinds and more
    // follow: a control that repaints as a whole (the grid, the lookup list)
    // waits for the last one, so a grouped change repaints it once.
    bool moreNotificationsFollow() const { return moreFollow_; }

    // --- events (bound by the data module; a handler refuses by throwing) --
    using Handler = std::function<void(DataSet &)>;
    Handler beforeInsert, onNewRecord, afterInsert;
    Handler beforeEdit;
    Handler beforePost, afterPost;
    Handler beforeDelete, afterDelete;
    Handler afterCancel;
    Handler afterOpen, afterScroll;
    std::function<void(DataSet &, const platform::Error &, PostErrorAction &)> onPostError;

Q_SIGNALS:
    void rowSpanChanged();

public:

    // The record values as they were read, for keys of write statements.
    QVariant originalValue(const QString &fieldName) const;

protected:
    using Row = db::Row;

    // The source of rows and the target of writes, given by subclasses.
    virtual void openCursor() = 0;          // prepares and binds the columns
    virtual bool fetchRow(Row &row) = 0;    // false past the last row
    virtual void closeCursor() = 0;
    virtual void drawKey(Row &) {}
    // False when nothing was written because the stored row is no longer
    // the one read (another workstation changed or deleted it).
    virtual bool writeRecord(bool inserting, const Row &values, const Row &original);
    virtual void deleteRow(const Row &original);
    virtual bool reloadRow(Row &row);       // false when the row is gone
    // Reading by key: the rows of one window read, in the order read
    // (descending for Last and Before). Called only while setWindowKey holds
    // a field.
    virtual void readWindow(WindowRead read, const QVariant &key, std::vector<Row> &rows);
    // Reading by key: the key of the first row whose field equals value
    // (invalid when none), looked up by the source; false when the source
    // cannot, and the rows are walked instead.
    virtual bool keyOfMatch(const Field &field, const QVariant &value, QVariant &key);
    // The data field of the unique key the rows are ordered by, given by the
    // cursor's opening when the rows are read by key; nullptr: one cursor.
    void setWindowKey(Field *key) { windowKey_ = key; }

    // For subclasses binding columns: data fields by column name.
    std::vector<Field *> dataFields() const;
    void bindColumn(Field &field, int index, QMetaType::Type type, int size, bool fixedChar);
    int dataFieldCount() const { return dataFieldCount_; }
    QVariant rowValue(const Row &row, const Field &field) const;
    static void setRowValue(Row &row, const Field &field, QVariant value);
    void notify(DataEvent event, Field *field = nullptr);

private:
    friend class Field;
    friend class DataSource;

    void requireActive() const;
    void requireEditing(const Field &field) const;
    // The only place the state changes; see DataSet.cpp.
    void setState(DataSetState state);
    // The only place the position settles; see DataSet.cpp.
    void settlePosition(int row, bool bof, bool eof, const Handler &before = {});
    // The one way a field writes the record being edited.
    void storeFieldValue(const Field &field, QVariant value);
    void setModified(bool modified) { modified_ = modified; }
    void resetRows();
    bool ensureRow(int row);
    void dropInsertedRecord();
    void removeCurrentRow(const Handler &before);
    void checkRequiredFields() const;
    void writeWithPostErrorHandler();
    void settleConflict();
    void beginInsert(bool atEnd);
    // An insert, a delete or a cancel changes rows, position and state
    // together: the controls are held from its first step to the settled
    // position and told each kind once (settlePosition releases them).
    void holdForRowChange();
    void releaseRowChange();
    const Row &currentRow() const;

    void fetchFromCursor(int count);

    // Reading by key (see the class comment).
    void takeRows(std::vector<Row> &&read, bool atFront);
    QVariant keyOf(const Row &row) const;
    bool placed(const QVariant &key) const;
    int readAfterWindow(int count);  // rows added at the end
    int readBeforeWindow();          // rows added at the front
    void replaceWindow(std::vector<Row> &&before, std::vector<Row> &&from);
    void readEndWindow(WindowRead end);
    bool windowAround(const QVariant &key);
    bool locateKey(const QVariant &key);
    bool locateByWalking(const Field &field, const QVariant &value);
    int keepNeighbours(int row);
    bool trimWindow(int &row);

    std::vector<std::unique_ptr<Field>> fields_;
    int dataFieldCount_ = 0;
    std::vector<Row> rows_;
    Row buffer_;   // the current record while editing or inserting
    Row original_; // the current record as read
    int current_ = -1;
    int insertedAt_ = -1;
    int previous_ = -1; // current record before an insert
    DataSetState state_ = DataSetState::Inactive;
    bool modified_ = false;
    bool bof_ = true;
    bool eof_ = true;
    bool allFetched_ = false;
    bool startsAtFirst_ = true;       // the rows held begin with the first one
    Field *windowKey_ = nullptr;
    QVariant lowKey_, highKey_;       // of the rows read in key order held
    std::vector<QVariant> placedKeys_; // records posted here, held out of key order
    std::vector<DataSource *> sources_;
    int controlsDisabled_ = 0;
    unsigned heldEvents_ = 0; // one bit per DataEvent held back
    bool holdingRowChange_ = false;
    bool moreFollow_ = false;
};

QString stateName(DataSetState state);

// Whether two values of a field are the same: both NULL, equal texts, equal
// numbers (a code stored as text against a number compares as text).
bool sameValue(const QVariant &a, const QVariant &b);

} // namespace db
