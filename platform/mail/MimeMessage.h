#pragma once

#include "platform/mail/Message.h"

#include <QByteArray>
#include <QDateTime>

namespace mail {

// The message as MIME (RFC 2045 to 2049) with CRLF line ends: the body lines
// as a UTF-8 plain-text part, each attachment read now and sent as a base64
// part named by its file name; Date is `date`, Message-ID a new one. Names,
// subject and file names outside ASCII are encoded (RFC 2047, RFC 2231). A
// line break in a name or the subject becomes a blank, so no header can be
// split or extended from the data; an address holding one is refused.
// Throws platform::Error when an attachment cannot be read.
QByteArray composeMessage(const Message &message, const QDateTime &date);

// Whether an address can go into a header and an SMTP command as it is: no
// control character, blank or angle bracket.
bool isSafeAddress(const QString &address);

} // namespace mail
