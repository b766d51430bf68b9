#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace ui {

// The program's application object: the title every box shows, the icon of
// every window and the desktop file name (platform/identity), the Spanish
// (Spain) locale as the default for numbers and dates, Qt's own Spanish
// texts for the standard buttons and dialogs, the focus ring
// (FocusRing.h) and the check boxes' look (Indicators.h), and the windows created on
// demand, which it owns and destroys when it ends.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;

    // Sets the Spanish locale and loads Qt's Spanish translations; done by the
    // constructor, and usable by tests that build their own QApplication.
    static void useSpanish();
};

// The window of that object name, or nullptr.
QWidget *findWindow(const QString &name);

template <typename T>
T *findWindow(const QString &name)
{
    return qobject_cast<T *>(findWindow(name));
}

// The window of that name, created by make() when absent. Created windows
// have no parent: they are owned by the application and destroyed with it
// unless they destroy themselves on closing (Qt::WA_DeleteOnClose).
QWidget *windowByName(const QString &name, const std::function<QWidget *()> &make);

template <typename T>
T *windowByName(const QString &name)
{
    return qobject_cast<T *>(windowByName(name, [&name] {
        auto *window = new T;
        window->setObjectName(name);
        return window;
    }));
}

// Moves a window (its frame, once it has one) to the centre of its screen.
void centreOnScreen(QWidget *window);

// Shows a window modally (centred) unless it is already showing; returns
// its result code.
int showModal(QWidget *window);

// Destroys every window created through windowByName that still exists.
void destroyOwnedWindows();

} // namespace ui
