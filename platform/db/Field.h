#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>

namespace db {

class DataSet;

// One field of a data set: a column of its rows (data field), a value shown
// from a row of another data set through a key (lookup field), or a value
// computed from the record (calculated field).
//
// Values are read from the data set's current record; while a record is
// being edited or inserted, assigning a value runs, in this order: the
// validate event (which may refuse, leaving the previous value), the store,
// the change event (a refusal there also restores the previous value), and
// the notification of the bound controls.
class Field {
public:
    enum class Kind { Data, Lookup, Calculated };

    Field(DataSet &owner, QString name, QString fieldName, Kind kind);
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    DataSet &dataSet() const { return owner_; }
    const QString &name() const { return name_; }           // e.g. DSinstalacionEXPEDIENTE
    const QString &fieldName() const { return fieldName_; } // e.g. EXPEDIENTE
    Kind kind() const { return kind_; }
    // A data field's position in the record (DataSet::recordValues); -1 for
    // the others.
    int index() const { return index_; }

    // Type and size: taken from the column when the data set opens; given
    // by the owner for lookup and calculated fields.
    QMetaType::Type dataType = QMetaType::QString;
    int size = 0;            // characters of a text field
    bool fixedChar = false;  // CHAR(n)

    // Entry and display properties, for the data-aware controls.
    bool required = false;
    bool readOnly = false;
    QString editMask;      // in the stored notation, e.g. "0000000000;0;_"
    QString displayFormat; // e.g. "#,##0.00", "0.0", "dd/mm/yyyy"
    Qt::Alignment alignment = Qt::AlignLeft;

    // Lookup: shows lookupResultField of the row of lookupDataSet whose
    // lookupKeyField equals this data set's keyFieldName.
    QString keyFieldName;
    DataSet *lookupDataSet = nullptr;
    QString lookupKeyField;
    QString lookupResultField;

    // Calculated: the value for a row of the data set (-1: the current record).
    std::function<QVariant(const DataSet &, int row)> calculate;

    // Storage transforms of a data field (the SMTP password sealed at rest).
    // The record holds the value as the database holds it: fromDatabase
    // gives what value() returns, and toDatabase makes the stored form of a
    // value when one is assigned (a refusal there refuses the assignment).
    // A value never assigned is written back exactly as it was read, and
    // assigning the value the field already has keeps its stored form.
    std::function<QVariant(const QVariant &)> toDatabase;
    std::function<QVariant(const QVariant &)> fromDatabase;

    // Events. A handler refuses by throwing platform::Error.
    std::function<void(Field &)> onValidate; // value() is the proposed value
    std::function<void(Field &)> onChange;
    std::function<void(Field &, const QString &)> onSetText;

    QVariant value() const;
    QVariant valueAt(int row) const; // of any fetched row
    // Refuses (DataError) a text the column cannot hold: a character outside
    // the database's character set, named in the message. Run on every value
    // assigned; controls run it on what the user types or pastes, to refuse
    // it there. A field with a storage transform takes any text.
    void checkStorable(const QString &text) const;
    void setValue(const QVariant &value);
    void clear() { setValue(QVariant()); }
    bool isNull() const { return value().isNull(); }

    QString asString() const;
    int asInteger() const { return value().toInt(); }
    double asFloat() const { return value().toDouble(); }
    // Assigns a text typed by the user, converted to the field's type (a
    // number in the Spanish way, "12,5"); an empty text is NULL. A text that
    // does not convert is refused with the field's conversion error.
    void setAsString(const QString &text);

    // The text a control shows while the user is not editing (display
    // format, lookup result) and while editing.
    QString displayText() const;
    QString displayTextAt(int row) const;
    QString editText() const;
    // What a control assigns: the set-text event when there is one,
    // otherwise setAsString.
    void setText(const QString &text);

    // Lookup fields: the key field of this data set, and assignment by key.
    Field *keyField() const;
    void setLookupKey(const QVariant &key);

    bool isNumeric() const;
    bool isText() const;
    // Characters a control lets the user type: the mask's length, otherwise
    // the text size (0: no limit).
    int maxLength() const;

private:
    friend class DataSet;
    QVariant convert(const QString &text) const;
    QVariant storedValueAt(int row) const;
    QString format(const QVariant &value) const;

    DataSet &owner_;
    QString name_;
    QString fieldName_;
    Kind kind_;
    int index_ = -1; // in the row, for data fields
};

} // namespace db
