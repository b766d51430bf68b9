#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace testing {

// A message as a mail reader sees it, parsed by GMime: the header lines as
// sent (unfolded), the decoded sender, recipient and subject, the text and
// the attachments with their decoded names and contents.
struct ReadMessage {
    struct Part {
        QString name;
        QString contentType;
        QString encoding;
        QByteArray contents;
    };

    bool parsed = false;
    QStringList headerLines;
    QString fromName, fromAddress, toName, toAddress, subject;
    QString date, messageId;
    QString text;
    QString textEncoding;
    QList<Part> attachments;

    // The header's unfolded value, empty when absent.
    QString header(const QString &name) const;
    QStringList bodyLines() const;
};

ReadMessage readMessage(const QByteArray &data);

// A header's text with its RFC 2047 encoded words decoded.
QString decodedHeaderText(const QByteArray &text);

} // namespace testing
