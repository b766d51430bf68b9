#include "platform/db/WaitNotice.h"

namespace db {

namespace {

WaitListener &listener()
{
    static WaitListener instance;
    return instance;
}

int depth = 0; // the data layer runs on one thread

} // namespace

void setWaitListener(WaitListener value) { listener() = std::move(value); }

MayWait::MayWait()
{
    if (depth++ == 0 && listener().begin)
        listener().begin();
}

MayWait::~MayWait()
{
    if (--depth == 0 && listener().end)
        listener().end();
}

} // namespace db
