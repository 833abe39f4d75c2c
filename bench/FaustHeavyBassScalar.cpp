// "Heavy Bass Guitar" as Faust compiles it with -double.
#include "FaustVoiceOf.h"

#include "HeavyBassGuitarScalar.h"

std::unique_ptr<FaustVoice> createFaustHeavyBassScalar()
{
    return std::make_unique<FaustVoiceOf<HeavyBassGuitarScalar>> (88200);
}
