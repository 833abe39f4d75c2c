// "Heavy Bass Guitar" as Faust compiles it with -double -vec.
#include "FaustVoiceOf.h"

#include "HeavyBassGuitarVector.h"

std::unique_ptr<FaustVoice> createFaustHeavyBassVector()
{
    return std::make_unique<FaustVoiceOf<HeavyBassGuitarVector>> (88200);
}
