#pragma once

#include "platform/ui/EditSession.h"
#include "platform/ui/FieldLink.h"
#include "platform/ui/TextKeys.h"

#include <QPlainTextEdit>

#include <functional>

namespace db {
class DataSource;
class Field;
} // namespace db

namespace ui {

// A multi-line edit bound to a text field. It takes at most the field's
// length (its entry mask's, otherwise its size); the first change the user
// makes puts the data set into edit mode (a refusal shows the error box and
// changes nothing); the text is stored when the user leaves the memo and
// when the data set asks before a post; Esc abandons the change. Tab moves
// on to the next control.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    ~DBMemo() override;

    void bind(db::DataSource *source, const QString &fieldName);
    db::DataSource *dataSource() const { return link_.source(); }
    const QString &dataField() const { return link_.fieldName(); }
    // The bound field, or nullptr while the data set is closed.
    db::Field *field() const;

    // Characters the memo takes (0: no limit).
    int maxLength() const;

    // Runs on every typed character first: a window may change it (to
    // capitals) or drop it (null).
    std::function<void(QChar &)> onKeyPress;

    // The user changed the text and it is not stored yet.
    bool isFieldModified() const { return session_.modified(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool editable() const;
    void showField();
    void handleKey(QKeyEvent *event);
    // Room left for typed text, counting what the selection frees.
    int room() const;
    bool wouldChange(TextKey key) const;
    void performTextKey(TextKey key, QKeyEvent *event);

    FieldLink link_;
    EditSession session_;
    bool showing_ = false;
};

} // namespace ui
