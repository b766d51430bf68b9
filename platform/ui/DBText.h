#pragma once

#include "platform/ui/FieldLink.h"

#include <QLabel>

namespace db {
class DataSource;
class Field;
} // namespace db

namespace ui {

// A label showing one field's display text, following every change of the
// record.
class DBText : public QLabel {
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);
    ~DBText() override;

    void bind(db::DataSource *source, const QString &fieldName);
    db::DataSource *dataSource() const { return link_.source(); }
    const QString &dataField() const { return link_.fieldName(); }
    // The bound field, or nullptr while the data set is closed.
    db::Field *field() const;

private:
    void showField();

    FieldLink link_;
};

} // namespace ui
