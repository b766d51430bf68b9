/*
 * Asks for a user name and password in a modal dialog and hands them back through the request the
 * connection passes in. The prompt builds a new dialog for each call, fills it from the request,
 * and copies the fields back only on acceptance. Size and focus are settled apart: the layout
 * fixes the size, the show event places the window and picks the field.
 */
#include "platform/ui/LoginDialog.h"

#include "platform/ui/Application.h"
#include "platform/ui/PasswordEcho.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace ui {

// CustomizeWindowHint switches off the default decorations, so the title, system menu and close
// button have to be asked for one by one.
LoginDialog::LoginDialog(const db::LoginRequest &request, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      userName_(new QLineEdit(this)), password_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Database Login"));
    setModal(true);

    auto *database = new QLabel(request.database, this);
    database->setObjectName(QStringLiteral("DatabaseName"));
    database->setTextInteractionFlags(Qt::TextSelectableByMouse);
    userName_->setObjectName(QStringLiteral("UserName"));
    // The limit also applies to the text set from the request: a name of 40 characters is cut to
    // its first 31.
    userName_->setMaxLength(kMaxLength);
    userName_->setText(request.userName);
    password_->setObjectName(QStringLiteral("Password"));
    password_->setMaxLength(kMaxLength);
    echoAsterisks(*password_);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Database:"), database);
    auto *userLabel = new QLabel(QStringLiteral("&User Name:"), this);
    // The buddy makes the label's mnemonic, Alt+U here, move the focus to the field.
    userLabel->setBuddy(userName_);
    form->addRow(userLabel, userName_);
    auto *passwordLabel = new QLabel(QStringLiteral("&Password:"), this);
    passwordLabel->setBuddy(password_);
    form->addRow(passwordLabel, password_);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // A dialog border: the size its contents need, neither resized nor maximised.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // As the layout fixes the dialog to its contents, this minimum is what widens the window.
    for (QLineEdit *edit : {userName_, password_})
        edit->setMinimumWidth(220);
}

// Runs at each show, after the base class has handled the event. The focus depends on the user
// name's text at that moment, so it goes to the first field still to be filled.
void LoginDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
    (userName_->text().isEmpty() ? userName_ : password_)->setFocus(Qt::OtherFocusReason);
}

QString LoginDialog::userName() const { return userName_->text(); }

QString LoginDialog::password() const { return password_->text(); }

db::LoginPrompt loginPrompt()
{
    // On Cancel, Esc or the close button the request stays untouched and false tells the caller
    // there is no login.
    return [](db::LoginRequest &request) {
        LoginDialog dialog(request);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Read while the dialog still lives; it is destroyed when the lambda returns.
        request.userName = dialog.userName();
        request.password = dialog.password();
        return true;
    };
}

} // namespace ui
