#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace db {

class Connection;

// How many rows a filter lets through, and the lowest and highest of the key
// they are ordered by; count -1 while unknown.
struct RowSpan {
    qint64 count = -1;
    QVariant lowKey, highKey;
    bool known() const { return count >= 0; }
};

// Counts rows on an attachment and a thread of its own, so that a list of a
// million rows shows at once and the count (which reads every row it counts)
// follows: the statement gives one row of three columns, the count and the
// lowest and highest key. Starting another count cancels the one running;
// only the last one started is told. The attachment is made on the first
// count with the login of the connection given, and kept.
class RowCount : public QObject {
    Q_OBJECT
public:
    explicit RowCount(const Connection &like, QObject *parent = nullptr);
    ~RowCount() override;

    void start(const QString &sql, const QVariantMap &params);
    // The count running, if any, is cancelled and never told.
    void cancel();
    // The span of the last count started, once it has ended (count -1 while
    // it runs, and when it failed).
    RowSpan span() const;
    // Waits for the last count started to end and gives its span.
    RowSpan wait();

Q_SIGNALS:
    // The last count started has ended (span() tells how); delivered on
    // the thread that owns this object.
    void counted();

private:
    struct Worker;
    std::shared_ptr<Worker> worker_;
};

} // namespace db
