// Every window read under a dark desktop theme: each caption, edit and check
// box is drawn, and its text is measured against the pixels behind it
// (WCAG contrast ratio, 4.5:1 at least). A fixed background (the white
// header, the green band, the blue groups, the yellow expediente, white
// edits) must carry its own text colour, not the theme's light one.
#include "platform/ui/WindowKit.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/OtherWindows.h"
#include "tests/support/TestOutput.h"
#include "windows/Ubinstalacion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

using testing::MainWindowFixture;

namespace {

// Adwaita dark's colours, near enough.
QPalette darkPalette()
{
    QPalette dark;
    const QColor window(0x35, 0x35, 0x35), base(0x2d, 0x2d, 0x2d), text(0xee, 0xee, 0xee);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x90, 0x90, 0x90));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x90, 0x90, 0x90));
    return dark;
}

// The text's part of a control, in its own coordinates.
QRect textArea(QWidget *w)
{
    if (auto *box = qobject_cast<QAbstractButton *>(w)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const auto element = qobject_cast<QRadioButton *>(w) ? QStyle::SE_RadioButtonContents
                                                             : QStyle::SE_CheckBoxContents;
        return w->style()->subElementRect(element, &option, w);
    }
    if (qobject_cast<QLineEdit *>(w))
        return w->rect().adjusted(3, 3, -3, -3); // inside the frame
    return w->contentsRect();
}

bool hasText(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        return !label->text().trimmed().isEmpty();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return !edit->text().trimmed().isEmpty() && !edit->text().trimmed().remove(QLatin1Char('_')).isEmpty();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return !button->text().trimmed().isEmpty();
    return false;
}

// The background is the colour most pixels of the area have; the text is
// the pixel that differs most from it (the core of a glyph's stroke).
double measuredContrast(QWidget *w, QColor *background, QColor *text)
{
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    const QRect area = QRect(textArea(w).topLeft() * ratio, textArea(w).size() * ratio).intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    }
    *background = QColor(most);
    double highest = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = ui::contrastRatio(QColor(it.key()), *background);
        if (c > highest) {
            highest = c;
            *text = QColor(it.key());
        }
    }
    return highest;
}

// Every visible caption, edit and check box of the window with text that
// reads worse than 4.5:1, named with what was measured.
QStringList unreadable(QWidget *window, int *measured)
{
    QStringList faults;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisible() || !w->isEnabled() || !hasText(w) || textArea(w).isEmpty())
            continue;
        QColor background, text;
        const double contrast = measuredContrast(w, &background, &text);
        ++*measured;
        if (contrast < 4.5)
            faults.append(QStringLiteral("%1 (%2) %3 on %4: %5:1")
                              .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), text.name(),
                                   background.name())
                              .arg(contrast, 0, 'f', 2));
    }
    return faults;
}

void checkWindow(QWidget *window, const QString &name)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->grab().save(testing::outputFolder() + QStringLiteral("/dark_") + name + QStringLiteral(".png")));
    int measured = 0;
    const QStringList faults = unreadable(window, &measured);
    QVERIFY2(measured >= 2, qPrintable(QStringLiteral("%1: only %2 texts measured").arg(name).arg(measured)));
    QVERIFY2(faults.isEmpty(), qPrintable(name + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
}

} // namespace

class WindowsContrastTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The desktop's style with a dark palette, as a dark theme gives it.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    }

    // The measure itself: a white label on white is caught, black on white
    // passes.
    void theMeasureTellsUnreadableText()
    {
        QWidget window;
        ui::fillBackground(&window, Qt::white);
        window.resize(200, 60);
        auto *label = new QLabel(QStringLiteral("Expediente:"), &window);
        label->move(10, 10);
        label->adjustSize();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QColor background, text;
        QVERIFY(measuredContrast(label, &background, &text) > 10);
        QCOMPARE(background, QColor(Qt::white));
        QPalette light = label->palette();
        light.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        label->setPalette(light);
        QVERIFY(measuredContrast(label, &background, &text) < 1.5);
    }

    void mainWindowPages_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("datos") << 0;
        QTest::newRow("armarios") << 1;
        QTest::newRow("derivaciones") << 2;
        QTest::newRow("adjuntos") << 3;
    }

    void mainWindowPages()
    {
        QFETCH(int, page);
        MainWindowFixture f;
        QVERIFY(f.started);
        f.datos->DSinstalacion.first(); // the installation with cabinets and derivations
        f.control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(page);
        checkWindow(f.window.get(), QStringLiteral("main_") + QString::fromLatin1(QTest::currentDataTag()));
    }

    void otherWindows_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"Farmarios", "Fderivaciones", "Finstalador", "Fgestor", "Fbinstalacion"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void otherWindows()
    {
        QFETCH(QString, name);
        MainWindowFixture f;
        QVERIFY(f.started);
        f.datos->DSinstalacion.first();
        std::unique_ptr<QWidget> window;
        if (name == QLatin1String("Fbinstalacion")) {
            auto *search = new TFbinstalacion(*f.datos);
            search->RefrescarLista();
            window.reset(search);
        } else {
            window = testing::detailOrCatalogueWindow(name, *f.datos);
        }
        checkWindow(window.get(), name);
        window->close();
    }
};

QTEST_MAIN(WindowsContrastTest)
#include "tst_windows_contrast.moc"
