#include "FondlineStandAloneApplication.h"

START_JUCE_APPLICATION (FondlineStandAloneApplication)
