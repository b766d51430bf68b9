#pragma once

#include "platform/ui/FieldLink.h"

#include <QCheckBox>

namespace db {
class DataSource;
class Field;
} // namespace db

namespace ui {

// A check box bound to a flag field: ticked when the field holds the checked
// value ("S"), greyed when it is null, clear for anything else. A click by
// the user puts the data set into edit mode and stores the checked or the
// unchecked value ("N"); when the data set's rules refuse, the error box
// shows why and the box shows the field again.
class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    explicit DBCheckBox(const QString &text, QWidget *parent = nullptr);
    ~DBCheckBox() override;

    void bind(db::DataSource *source, const QString &fieldName);
    db::DataSource *dataSource() const { return link_.source(); }
    const QString &dataField() const { return link_.fieldName(); }
    // The bound field, or nullptr while the data set is closed.
    db::Field *field() const;

    const QString &valueChecked() const { return valueChecked_; }
    void setValueChecked(const QString &value);
    const QString &valueUnchecked() const { return valueUnchecked_; }
    void setValueUnchecked(const QString &value);

protected:
    // The user's click (or space bar): the field changes, then the box
    // shows it.
    void nextCheckState() override;

private:
    void dataEvent(db::DataEvent event, db::Field *changed);
    void showField();

    FieldLink link_;
    QString valueChecked_ = QStringLiteral("S");
    QString valueUnchecked_ = QStringLiteral("N");
};

} // namespace ui
