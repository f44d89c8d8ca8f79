// The host's answers on its stem formats, from any bytes, through the whole
// AAX effect description. Slow: every input builds a processor, as every
// registration does.
//
// Byte 0: bit 0 the host answers feature queries, bit 1 it knows the stem
// formats, bit 2 it answers per format, bit 3 its support level cannot be
// read. Bytes 1 to 4: the support level. Then pairs of 32-bit values: a stem
// format and its level. Numbers are little-endian.

#include "FuzzSupport.h"

#include "EffectDescription.h"
#include "RecordingAax.h"

#include <cstring>
#include <set>

using namespace kelvane::aax;
using namespace kelvane::fuzzing;
using namespace kelvane::testing;

namespace
{
    int32_t readInt (const uint8_t* data)
    {
        uint32_t value = 0;

        for (int i = 3; i >= 0; --i)
            value = (value << 8) | data[i];

        return (int32_t) value;
    }

    char guiFactory = 0, parametersFactory = 0;
    void processProcedure (void* const[], const void*) {}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;

    const uint8_t flags = data[0];
    FakeHostSetup setup;
    setup.hasDescriptionHost = (flags & 1) != 0;

    if ((flags & 2) != 0)
    {
        StemFormatSupport support;
        support.hasPerFormatMap = (flags & 4) != 0;
        support.supportLevelResult = (flags & 8) != 0 ? AAX_ERROR_NULL_OBJECT : AAX_SUCCESS;
        support.supportLevel = (AAX_ESupportLevel) readInt (data + 1);

        for (size_t offset = 5; offset + 8 <= size; offset += 8)
            support.perFormat[readInt (data + offset)] = readInt (data + offset + 4);

        setup.stemFormats = support;
    }
    else
    {
        setup.stemFormats.reset();
    }

    CallLog log;
    FakeCollection collection (log, setup);
    const EffectDescription description ({ &guiFactory, &parametersFactory, processProcedure });

    require (description.describeEffect (&collection) == AAX_SUCCESS, "the description succeeds");
    require (log.liveAcquired == 0, "every answer acquired from the host is released");

    // Only the layouts the processor takes, each once, in the order offered.
    const std::vector<std::pair<int32_t, int32_t>> accepted { { AAX_eStemFormat_Mono, AAX_eStemFormat_Mono },
                                                              { AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo },
                                                              { AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo } };
    size_t next = 0;

    for (const auto& pair : collection.componentFormats())
    {
        while (next < accepted.size() && accepted[next] != pair)
            ++next;

        require (next < accepted.size(), "every component is an accepted layout, in order, once");
        ++next;
    }

    std::set<int32_t> nativeIds;

    for (const auto* component : collection.effectDescriptor().addedComponents)
        require (nativeIds.insert (component->processProperties->values.at (AAX_eProperty_PlugInID_Native)).second,
                 "every component has its own id");

    return 0;
}
