// Any bytes as a host's state, into the built VST3 module's setState, handed
// over in pieces as hosts' streams do. The first byte of an input says how:
//   bits 0-2  the largest piece a read returns (1, 2, 3, 7, 64, 1000, 4096, all)
//   bit 3     the stream says how long it is
//   bit 4     the rest is the processor's part, put inside the module's own
//             saved header and trailer with every length right
//   bit 5     and that inside a .vstpreset body
// After any state the component still saves one, and a state it accepted
// loads again.

#include "FuzzSupport.h"
#include "HostStream.h"
#include "ModuleLibrary.h"
#include "Vst3StateBytes.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Steinberg;
using kelvane::testing::HostStream;

namespace
{
    Vst::IComponent* component = nullptr;

    // The module's own first state, whose header and trailer wrap the inputs.
    std::vector<uint8_t> savedState;

    std::vector<uint8_t> save()
    {
        HostStream stream ({}, 1 << 30, true);
        kelvane::fuzzing::require (component->getState (&stream) == kResultOk, "the component saves its state");
        return stream.bytes;
    }

    std::vector<uint8_t> wrapped (const uint8_t* data, size_t size)
    {
        using namespace kelvane::testing;
        return withProcessorBytes (savedState, { data, data + size }, trailerOf (savedState));
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kelvane::fuzzing::useFreshHome();

    using namespace kelvane::testing;
    auto* module = loadModule (KELVANE_VST3_BINARY);
    kelvane::fuzzing::require (module != nullptr, "the VST3 module loads");

    auto enter = reinterpret_cast<bool (*) (void*)> (moduleSymbol (module, "ModuleEntry"));
    auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*)()> (moduleSymbol (module, "GetPluginFactory"));
    kelvane::fuzzing::require (enter != nullptr && getFactory != nullptr && enter (module), "the module is entered");

    // Kept for the whole run, like the module.
    auto* factory = getFactory();
    PClassInfo info;
    kelvane::fuzzing::require (factory != nullptr && factory->getClassInfo (0, &info) == kResultOk, "the factory lists the component");

    void* object = nullptr;
    kelvane::fuzzing::require (factory->createInstance (info.cid, Vst::IComponent_iid, &object) == kResultOk, "a component is made");
    component = static_cast<Vst::IComponent*> (object);
    kelvane::fuzzing::require (component->initialize (nullptr) == kResultOk, "the component starts");

    savedState = save();
    kelvane::fuzzing::require (savedState.size() > 200, "the first state has the module's header");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    static constexpr int32 pieces[] = { 1, 2, 3, 7, 64, 1000, 4096, 1 << 30 };
    const auto mode = data[0];
    ++data;
    --size;

    std::vector<uint8_t> state (data, data + size);

    if ((mode & 0x10) != 0)
        state = wrapped (data, size);

    if ((mode & 0x20) != 0)
        state = kelvane::testing::presetFileAround (state, std::string (32, '0'));

    HostStream stream (std::move (state), pieces[mode & 7], (mode & 8) != 0);
    const auto result = component->setState (&stream);
    const auto after = save();

    if (result == kResultOk)
    {
        // What it accepted, it keeps: its own state loads back and saves the same.
        HostStream again (after, 1 << 30, true);
        kelvane::fuzzing::require (component->setState (&again) == kResultOk, "a saved state loads again");
    }

    return 0;
}
