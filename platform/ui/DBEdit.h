#pragma once

#include "platform/db/EditMask.h"
#include "platform/ui/EditSession.h"
#include "platform/ui/FieldLink.h"
#include "platform/ui/TextKeys.h"

#include <QLineEdit>

#include <functional>
#include <optional>

namespace db {
class DataSource;
class Field;
} // namespace db

namespace ui {

// An edit bound to one field of a data source.
//
// It shows the field's display text ("1.234,50") and, while the user is in
// it, the edit text ("1234,5"), laid into the field's entry mask when it has
// one: then every position takes only a fitting character, typed over the
// one there, case-converted as the mask says, and unfilled positions show
// the mask's blank. Without a mask it takes at most the field's size.
//
// The first change the user makes (typing, Backspace, Delete, cut, paste)
// puts the data set into edit mode; when its rules refuse (the sent lock),
// the error box shows the refusal and the text stays as it was. What was
// typed is stored when the user leaves the edit and when the data set asks
// before a post. A masked entry with required positions left unfilled, or a
// value the field refuses, keeps the user in the edit: the mask's case with
// a beep, its error and the cursor on the first missing position; the
// field's with its error and the text selected. Esc abandons the change.
//
// A numeric field takes only digits, signs, exponents and the decimal comma.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    // The error of a masked entry left incomplete.
    static const QString kInvalidEntry;

    explicit DBEdit(QWidget *parent = nullptr);
    ~DBEdit() override;

    void bind(db::DataSource *source, const QString &fieldName);
    db::DataSource *dataSource() const { return link_.source(); }
    const QString &dataField() const { return link_.fieldName(); }
    // The bound field, or nullptr while the data set is closed.
    db::Field *field() const;

    // Runs on every typed character before the edit's own checks: a window
    // may change it (a full stop into the decimal comma) or drop it (null).
    std::function<void(QChar &)> onKeyPress;

    // The user changed the text and it is not stored yet.
    bool isFieldModified() const { return session_.modified(); }

    // The alignment the window gives the edit, kept whatever value it shows;
    // without one the edit takes its field's (numbers to the right).
    void setAlignment(Qt::Alignment alignment);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The outcome of a masked change: the text and where the cursor goes.
    struct MaskedChange {
        bool accepted = false;
        bool refused = false; // a typed character that fits nowhere: beep
        QString text;
        int cursor = 0;
    };

    bool editable() const;
    bool masked() const;
    const db::EditMask &mask() const;
    void showField();
    void handleKey(QKeyEvent *event);
    void typeText(const QString &typed, QKeyEvent *event);
    void performTextKey(TextKey key, QKeyEvent *event);
    bool wouldChange(TextKey key) const;

    // Masked editing: fixed positions, typed over.
    MaskedChange maskedTyping(const QString &typed, bool skipUnfit) const;
    MaskedChange maskedErasing(TextKey key) const;
    void applyMasked(const std::function<MaskedChange()> &change);
    QString maskedText() const;
    int entryEnd() const;

    // The text to store; refuses a masked entry left incomplete.
    QString storedText();
    void abandon();
    // The cursor after a refusal: on the missing position, or all selected.
    void reselect();

    FieldLink link_;
    EditSession session_;
    mutable db::EditMask mask_;
    int refusedAt_ = -1; // the missing position of a refused masked entry
    std::optional<Qt::Alignment> ownAlignment_;
};

} // namespace ui
