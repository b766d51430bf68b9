/*
 * Routes key presses through a single filter on the application object, created at the first
 * registration, so a QApplication must exist by then. Each press is matched first against the keys
 * of the window holding the focus, then offered to the focus handlers in the order they were
 * added. The first taker consumes it; otherwise it goes on to the control.
 */
#include "platform/ui/CommandKeys.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace ui {

namespace {

struct WindowKey {
    QKeyCombination key;
    std::function<void()> command;
};

// Sees every key pressed in the application once, where it is first
// delivered, and runs the command it names.
class KeyRouter : public QObject {
public:
    static KeyRouter &instance()
    {
        static KeyRouter *router = [] {
            auto *r = new KeyRouter(qApp);
            qApp->installEventFilter(r);
            return r;
        }();
        return *router;
    }

    void add(QWidget *window, WindowKey key)
    {
        // The first key of a window connects the clean-up, once. Without it a later window at the
        // same address would inherit the keys.
        if (!keys_.contains(window))
            connect(window, &QObject::destroyed, this, [this, window] { keys_.remove(window); });
        keys_[window].push_back(std::move(key));
    }

    std::vector<FocusKeyHandler> handlers;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The press also passes here on its way to the native window object; only deliveries to
        // widgets count.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *receiver = static_cast<QWidget *>(watched);
        QWidget *focus = QApplication::focusWidget();
        // A key the focused control left to its parents was seen already.
        if (focus && receiver != focus && receiver->isAncestorOf(focus))
            return false;
        if (!focus)
            focus = receiver;
        auto *press = static_cast<QKeyEvent *>(event);
        // Without the keypad flag, Ctrl+Home from the numeric keypad equals the registered
        // Ctrl+Home.
        const QKeyCombination key(press->modifiers() & ~Qt::KeypadModifier, Qt::Key(press->key()));
        const auto found = keys_.constFind(focus->window());
        if (found != keys_.cend()) {
            for (const WindowKey &windowKey : *found) {
                if (windowKey.key == key) {
                    windowKey.command();
                    return true;
                }
            }
        }
        // A handler may destroy the focused control even when it does not take the key.
        const QPointer<QWidget> alive(focus);
        for (const FocusKeyHandler &handler : handlers) {
            if (!alive)
                break;
            if (handler(focus, key))
                return true;
        }
        return false;
    }

private:
    using QObject::QObject;
    QHash<QWidget *, std::vector<WindowKey>> keys_;
};

} // namespace

void addWindowKey(QWidget *window, QKeyCombination key, std::function<void()> command)
{
    KeyRouter::instance().add(window, {key, std::move(command)});
}

void addFocusKeyHandler(FocusKeyHandler handler) { KeyRouter::instance().handlers.push_back(std::move(handler)); }

} // namespace ui
