#pragma once

#include "platform/Error.h"

namespace db {

// An error reported by the database server or the client library, with the
// server's own text. Rules recognise some failures by that text (the name of
// a violated constraint), so it is kept whole.
class DatabaseError : public platform::Error {
public:
    using platform::Error::Error;
};

// A refusal of the data-access layer itself: an operation that the state of
// a data set does not allow, a required field left empty, a value that does
// not convert to the field's type.
class DataError : public platform::Error {
public:
    using platform::Error::Error;
};

} // namespace db
