// The factory patch table over the embedded resources "user<index>_eqs".
#include "synth/patch/FactoryPatches.h"

#include <BinaryData.h>

#include <string>

namespace fondline
{
FactoryPatches::StoredPatch FactoryPatches::get (int index)
{
    StoredPatch patch;
    if (index >= 0 && index < count)
        patch.data = BinaryData::getNamedResource (("user" + std::to_string (index) + "_eqs").c_str(), patch.size);
    if (patch.data == nullptr)
        patch.size = 0;
    return patch;
}
} // namespace fondline
