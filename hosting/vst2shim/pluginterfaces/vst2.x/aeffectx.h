/*
    The extended VST-2 declarations live in the same fst header as the basic
    ones; see aeffect.h for the layouts this shim corrects.
*/

#pragma once

#include "aeffect.h"
