#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mail {

// A mailbox: display name (may be empty) and address.
struct Address {
    QString name;
    QString address;
};

// A file to attach: where it is read from, and the name it carries in the
// message (the MIME type is guessed from that name).
struct Attachment {
    QString path;
    QString name;
};

// One message: one sender, one recipient, a subject, a plain-text body given
// as its lines, and the attached files in order.
struct Message {
    Address from;
    Address to;
    QString subject;
    QStringList body;
    QList<Attachment> attachments;
};

} // namespace mail
