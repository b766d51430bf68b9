#pragma once

#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

// "Database Login": the database, the user name (pre-filled, editable) and
// the password (shown as "*"), both at most 31 characters; "&OK" is the
// default button, "Cancel" answers Esc. The focus starts in the password,
// or in the user name when there is none. The password is kept nowhere.
// Its border is a dialog's: fixed to the size of its contents, centred on
// the screen.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 31;

    explicit LoginDialog(const db::LoginRequest &request, QWidget *parent = nullptr);

    QString userName() const;
    QString password() const;

    QLineEdit *userNameEdit() const { return userName_; }
    QLineEdit *passwordEdit() const { return password_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *userName_;
    QLineEdit *password_;
};

// The login prompt of the connection: shows the dialog modally.
db::LoginPrompt loginPrompt();

} // namespace ui
