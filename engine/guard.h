#pragma once

#include "engine/services.h"
#include "story/runtimeerror.h"

// The event-dispatch boundary: the windows' event routines and the reading
// engine's timer and reader routines run their work through this, so that a
// run-time error is reported once and ends the program. Returns false when
// the work ended in a run-time error.
template <typename Work> bool runGuarded(const Services &services, Work &&work)
{
    try {
        work();
        return true;
    } catch (const RuntimeError &error) {
        if (services.errors)
            services.errors->report(error);
        return false;
    }
}
