#pragma once

#include <QString>

#include <optional>

namespace mail {

// How a connection is protected.
enum class Tls {
    // STARTTLS whenever the server offers it, in clear otherwise (port 25).
    WhenOffered,
    // STARTTLS or nothing (submission, port 587).
    Required,
    // TLS from the first byte (port 465).
    Implicit,
};

struct Endpoint {
    QString host;
    quint16 port = 25;
    Tls tls = Tls::WhenOffered;
};

// The SMTP server as the installer wrote it: "host" (port 25), "host:port"
// or "[address]:port". Port 587 requires STARTTLS; 465 is TLS from the start
// (and so do the ports limits().portProtection names).
// Nothing when the text names no host or a port out of range.
std::optional<Endpoint> parseEndpoint(const QString &server);

} // namespace mail
