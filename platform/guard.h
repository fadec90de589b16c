#pragma once

#include "platform/runtimeerror.h"
#include "platform/services.h"

// The event-dispatch boundary: every event routine of a window runs its work
// through this, so that a run-time error is reported once and ends the program.
template <typename Work> void runGuarded(const Services &services, Work &&work)
{
    try {
        work();
    } catch (const RuntimeError &error) {
        if (services.errors)
            services.errors->report(error);
    }
}
