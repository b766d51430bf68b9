#pragma once

#include "platform/ui/FieldLink.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QGridLayout;
class QRadioButton;

namespace db {
class DataSource;
class Field;
} // namespace db

namespace ui {

// A framed group of radio buttons bound to a text field: each button
// stands for a value (its own caption unless values are given), the button
// whose value the field holds is selected, and none is for any other value.
// A click by the user puts the data set into edit mode and stores the
// button's value; when the data set's rules refuse, the error box shows why
// and the group shows the field again. Buttons fill the columns top to
// bottom, one column unless told otherwise.
class DBRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit DBRadioGroup(QWidget *parent = nullptr);
    explicit DBRadioGroup(const QString &title, QWidget *parent = nullptr);
    ~DBRadioGroup() override;

    void bind(db::DataSource *source, const QString &fieldName);
    db::DataSource *dataSource() const { return link_.source(); }
    const QString &dataField() const { return link_.fieldName(); }
    // The bound field, or nullptr while the data set is closed.
    db::Field *field() const;

    // The buttons' captions, in order.
    void setItems(const QStringList &captions);
    const QStringList &items() const { return items_; }
    // The text each button stores; empty: the captions.
    void setValues(const QStringList &values);
    const QStringList &values() const { return values_; }
    void setColumns(int columns);
    int columns() const { return columns_; }

    // The selected button, -1 when none is.
    int itemIndex() const;
    QRadioButton *button(int index) const;

private:
    class Button;

    void dataEvent(db::DataEvent event, db::Field *changed);
    QString valueOf(int index) const;
    void rebuild();
    void showField();
    void choose(int index);

    FieldLink link_;
    QGridLayout *grid_;
    QList<QRadioButton *> buttons_;
    QStringList items_;
    QStringList values_;
    int columns_ = 1;
};

} // namespace ui
