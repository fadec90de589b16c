#pragma once

#include "platform/services.h"
#include "settings/module1.h"
#include "stage/draweffect.h"

// Everything a window of the program shares: the modules' state and the
// platform services. One lives for the whole run; tests make their own.
struct Program {
    Module1 module1;
    DrawEffect drawEffect;
    Services services;
};
