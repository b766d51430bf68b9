#pragma once

#include <QByteArray>
#include <QVariant>

#include <cstddef>
#include <vector>

namespace db {

// Reads one value of a packed row (see Statement::packRow).
class RowDecoder {
public:
    virtual ~RowDecoder() = default;
    virtual QVariant decode(const QByteArray &packed, std::size_t index) const = 0;
};

// The values of one record of a data set. Rows fetched from the server stay
// packed as they came, and a value is decoded when it is read: a data set
// of a hundred thousand records then holds a few hundred bytes a record
// instead of an object per value. A row that is changed (the record being
// edited, a refreshed one) holds its values one by one.
class Row {
public:
    Row() = default;
    explicit Row(std::size_t size) : values_(size) {}
    Row(QByteArray packed, const RowDecoder *decoder, std::size_t size)
        : packed_(std::move(packed)), decoder_(decoder), size_(size)
    {
    }

    std::size_t size() const { return decoder_ ? size_ : values_.size(); }
    bool empty() const { return size() == 0; }

    QVariant at(std::size_t index) const
    {
        if (index >= size())
            return QVariant();
        return decoder_ ? decoder_->decode(packed_, index) : values_[index];
    }

    void set(std::size_t index, QVariant value)
    {
        unpack();
        if (index < values_.size())
            values_[index] = std::move(value);
    }

    void clear()
    {
        values_.clear();
        packed_.clear();
        decoder_ = nullptr;
        size_ = 0;
    }

private:
    void unpack()
    {
        if (!decoder_)
            return;
        std::vector<QVariant> values(size_);
        for (std::size_t i = 0; i < size_; ++i)
            values[i] = decoder_->decode(packed_, i);
        values_ = std::move(values);
        packed_.clear();
        decoder_ = nullptr;
        size_ = 0;
    }

    std::vector<QVariant> values_;
    QByteArray packed_;
    const RowDecoder *decoder_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace db
