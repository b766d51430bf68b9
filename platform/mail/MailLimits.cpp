/*
 * Holds one modifiable set of mail limits, shared by all callers.
 */
#include "platform/mail/MailLimits.h"

namespace mail {

Limits &limits()
{
    static Limits current;
    return current;
}

} // namespace mail
