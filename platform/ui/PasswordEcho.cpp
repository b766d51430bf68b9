/*
 * Gives a line edit its own proxy style that answers one style hint itself and forwards the rest.
 */
#include "platform/ui/PasswordEcho.h"

#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>

namespace ui {

namespace {

// The application's style with one difference: the password character.
class AsteriskStyle : public QProxyStyle {
public:
    explicit AsteriskStyle(const QString &base) : QProxyStyle(base) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void echoAsterisks(QLineEdit &edit)
{
    // Based on the style's name, not its object: a proxy takes ownership of a style object given
    // to it.
    auto *style = new AsteriskStyle(QApplication::style()->name());
    // setStyle does not take ownership; as the parent, the edit deletes the style.
    style->setParent(&edit);
    edit.setStyle(style);
    edit.setEchoMode(QLineEdit::Password);
}

} // namespace ui
