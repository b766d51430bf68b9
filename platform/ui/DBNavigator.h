#pragma once

#include <QKeyCombination>
#include <QList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QToolButton;

namespace db {
class DataSet;
class DataSource;
} // namespace db

namespace ui {

// The record navigator: a bar of buttons bound to a data source that move
// through its data set, begin, delete, edit, post and cancel records and
// read the current one again. The buttons follow the data set's state and
// position; they never take the keyboard focus, so a grid or an edit keeps
// it (and what is typed there is posted by the post button). Each button has
// a key, pressed anywhere in the window: the navigator nearest the focus
// answers it (in a grid, the grid's own).
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum class Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    Q_ENUM(Button)
    static constexpr int kButtonCount = 10;

    explicit DBNavigator(QWidget *parent = nullptr);
    ~DBNavigator() override;

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const;
    db::DataSet *dataSet() const;

    // Only these buttons are shown, in the bar's own order.
    void setVisibleButtons(const QList<Button> &buttons);
    // Hints are shown by default; the accessible names stay either way.
    void setShowHint(bool show);

    QToolButton *button(Button which) const;
    static QString hint(Button which);
    // The keys of the buttons: Ctrl+Home, Ctrl+PgUp, Ctrl+PgDown, Ctrl+End,
    // Ctrl+Ins, Ctrl+Del, F2, Ctrl+Enter, Shift+Esc and F5, in the bar's order.
    static QKeyCombination key(Button which);
    static std::optional<Button> buttonForKey(QKeyCombination key);

    // What pressing the button does: its action on the data set, then the
    // after-click hook, inside the one guard. A failed action (a rule's
    // refusal) shows the error box and skips the hook; declining the delete
    // question is no failure, so the hook runs then too.
    void click(Button which);

    // Runs after a button's own action has succeeded.
    std::function<void(Button)> onClick;

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    class Link;
    void perform(Button which);
    void updateButtons();
    // The glyphs in the colours of the palette the buttons have now.
    void drawGlyphs();

    std::unique_ptr<Link> link_;
    std::array<QToolButton *, kButtonCount> buttons_{};
};

} // namespace ui
