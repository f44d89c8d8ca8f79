/*
 * Stands in for the host side of AAX plug-in description so tests can watch what a description
 * does. A FakeCollection holds one FakeEffectDescriptor and, if set up so, a FakeDescriptionHost;
 * the effect hands out component descriptors and property maps that it keeps, while the host hands
 * out FakeFeatureInfo objects, and the maps those give, whose deletion falls to the caller. Every
 * fake holds the same CallLog by reference, so the log must outlive them, and names itself there
 * on construction so that pointer arguments print by name. FakeHostSetup picks which requests get
 * null, and StemFormatSupport scripts the stem format answers.
 */
#pragma once

#include "AaxInterfaces.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Fakes of the AAX description interfaces that write every call made on them,
// in order, into one log, as "target.Method(arguments)".
namespace kelvane::testing
{
using namespace kelvane::aax;

//==============================================================================
inline std::string quoted (const char* text)
{
    // A null pointer prints as bare null, without quotes, so it cannot be confused with the text
    // "null", which prints quoted.
    return text == nullptr ? "null" : "\"" + std::string (text) + "\"";
}

inline std::string hex (uint32_t value)
{
    // Sixteen characters hold "0x", the at most eight hex digits of a 32-bit value, and the
    // terminator.
    char text[16];
    std::snprintf (text, sizeof (text), "0x%x", value);
    return text;
}

inline std::string decimal (int64_t value) { return std::to_string (value); }

// Packs four characters big-endian, first character in the top byte: "abcd" gives 0x61626364. The
// cast through uint8_t keeps a character above 0x7f from sign-extending where char is signed,
// which would otherwise set the higher bytes through the OR.
inline uint32_t fourCharacterCode (const char (&code)[5])
{
    return ((uint32_t) (uint8_t) code[0] << 24) | ((uint32_t) (uint8_t) code[1] << 16)
         | ((uint32_t) (uint8_t) code[2] << 8) | (uint32_t) (uint8_t) code[3];
}

inline std::string uidText (const AAX_Feature_UID& uid)
{
    // The 8-4-4-4-12 hex grouping with braces comes to 38 characters, which fits in 48 with the
    // terminator.
    char text[48];
    std::snprintf (text, sizeof (text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                   uid.Data1, uid.Data2, uid.Data3, uid.Data4[0], uid.Data4[1], uid.Data4[2],
                   uid.Data4[3], uid.Data4[4], uid.Data4[5], uid.Data4[6], uid.Data4[7]);
    return text;
}

inline std::string call (const std::string& target, const std::string& method,
                         std::initializer_list<std::string> arguments = {})
{
    // The separator is empty before the first argument only, so call ("a", "B", { "1", "2" })
    // gives "a.B(1, 2)" and no arguments give "a.B()".
    std::string text = target + "." + method + "(";
    const char* separator = "";

    for (const auto& argument : arguments)
    {
        text += separator + argument;
        separator = ", ";
    }

    return text + ")";
}

//==============================================================================
// The calls, the names of the objects and pointers they mention, and how many
// objects handed to the caller for keeping are still alive.
struct CallLog
{
    void add (std::string text)
    {
        // The callback runs inside the faked AAX call that logged it, so it sees the program's
        // state at that instant; the framework lifetime test relies on this.
        calls.push_back (text);

        if (onCall != nullptr)
            onCall (calls.back());
    }

    // A later name for the same address replaces the earlier one.
    void name (const void* pointer, std::string text) { names[pointer] = std::move (text); }

    std::string nameOf (const void* pointer) const
    {
        if (pointer == nullptr)
            return "null";

        const auto found = names.find (pointer);
        // "unnamed" keeps pointers that no fake registered apart from null.
        return found != names.end() ? found->second : "unnamed";
    }

    // The calls on the given targets only.
    std::vector<std::string> callsOn (std::initializer_list<std::string> targets) const
    {
        return pick (targets, true);
    }

    // The calls on every target but the given ones.
    std::vector<std::string> callsWithout (std::initializer_list<std::string> targets) const
    {
        return pick (targets, false);
    }

    std::vector<std::string> calls;
    std::map<const void*, std::string> names;
    std::function<void (const std::string&)> onCall;
    // Shared counters that number the fakes across the whole log: the first component is
    // component1, the second component2, whichever descriptor made them.
    int componentCount = 0, propertyMapCount = 0;
    // Rises when an object handed over for the caller to delete is built and falls when it is
    // destroyed; zero after a run means each one was deleted.
    int liveAcquired = 0;

private:
    std::vector<std::string> pick (std::initializer_list<std::string> targets, bool onTargets) const
    {
        std::vector<std::string> result;

        for (const auto& text : calls)
        {
            // The target is the text before the first dot; with no dot, find gives npos and the
            // whole string counts as the target.
            const auto target = text.substr (0, text.find ('.'));
            const bool listed = std::find (targets.begin(), targets.end(), target) != targets.end();

            // With onTargets true the listed targets are kept, with false the unlisted ones;
            // either way the log order is kept.
            if (listed == onTargets)
                result.push_back (text);
        }

        return result;
    }
};

//==============================================================================
class FakePropertyMap final : public AAX_IPropertyMap
{
public:
    // Only maps handed out by a feature info pass true; maps kept by a descriptor pass false and
    // stay out of liveAcquired.
    FakePropertyMap (CallLog& logToUse, std::string nameToUse, bool callerOwnsIt)
        : log (logToUse), name (std::move (nameToUse)), ownedByCaller (callerOwnsIt)
    {
        log.name (this, name);

        if (ownedByCaller)
            ++log.liveAcquired;
    }

    ~FakePropertyMap() override
    {
        if (ownedByCaller)
            --log.liveAcquired;
    }

    AAX_CBoolean GetProperty (AAX_EProperty property, AAX_CPropertyValue* value) const override
    {
        // Logged before the lookup, so a miss shows in the log too.
        log.add (call (name, "GetProperty", { decimal (property) }));
        const auto found = values.find (property);

        // A property never added answers 0 and leaves *value untouched.
        if (found == values.end())
            return 0;

        // A null value pointer still gets the answer whether the property is present.
        if (value != nullptr)
            *value = found->second;

        return 1;
    }

    AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) override
    {
        // The value is cast to uint32_t for printing, so -1 shows as 0xffffffff.
        log.add (call (name, "AddProperty", { decimal (property), hex ((uint32_t) value) }));
        // Adding the same property again overwrites its value; the log keeps both calls.
        values[property] = value;
        return AAX_SUCCESS;
    }

    // Public so tests can seed answers and read back what a caller stored.
    std::map<int32_t, AAX_CPropertyValue> values;

private:
    CallLog& log;
    const std::string name;
    const bool ownedByCaller;
};

//==============================================================================
// How a host answers for its stem formats.
struct StemFormatSupport
{
    AAX_Result supportLevelResult = AAX_SUCCESS;
    AAX_ESupportLevel supportLevel = AAX_eSupportLevel_ByProperty;
    bool hasPerFormatMap = true;
    // With the defaults the level is ByProperty and a map is given, but the map is empty, so every
    // per-format lookup misses.
    std::map<int32_t, AAX_CPropertyValue> perFormat; // stem format -> support level

    // A host that answers per format with the same level for every one.
    static StemFormatSupport everyFormat (AAX_ESupportLevel level)
    {
        StemFormatSupport support;

        for (auto format : allStemFormats())
            support.perFormat[format] = level;

        return support;
    }

    static StemFormatSupport only (std::initializer_list<AAX_EStemFormat> supported)
    {
        // Starts from every format Unsupported and then marks the listed ones Supported: only ({
        // Stereo }) leaves 17 formats Unsupported and Stereo Supported.
        auto support = everyFormat (AAX_eSupportLevel_Unsupported);

        for (auto format : supported)
            support.perFormat[format] = AAX_eSupportLevel_Supported;

        return support;
    }

    static std::vector<AAX_EStemFormat> allStemFormats()
    {
        return { AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, AAX_eStemFormat_LCR, AAX_eStemFormat_LCRS,
                 AAX_eStemFormat_Quad, AAX_eStemFormat_5_0, AAX_eStemFormat_5_1, AAX_eStemFormat_6_0,
                 AAX_eStemFormat_6_1, AAX_eStemFormat_7_0_SDDS, AAX_eStemFormat_7_1_SDDS, AAX_eStemFormat_7_0_DTS,
                 AAX_eStemFormat_7_1_DTS, AAX_eStemFormat_7_0_2, AAX_eStemFormat_7_1_2, AAX_eStemFormat_Ambi_1_ACN,
                 AAX_eStemFormat_Ambi_2_ACN, AAX_eStemFormat_Ambi_3_ACN };
    }
};

class FakeFeatureInfo final : public AAX_IFeatureInfo
{
public:
    FakeFeatureInfo (CallLog& logToUse, const AAX_Feature_UID& featureId, StemFormatSupport answers)
        : log (logToUse), id (featureId), support (std::move (answers))
    {
        log.name (this, "feature");
        // Every feature info counts as the caller's, since the host creates it with new and hands
        // it over.
        ++log.liveAcquired;
    }

    ~FakeFeatureInfo() override { --log.liveAcquired; }

    AAX_Result SupportLevel (AAX_ESupportLevel& level) const override
    {
        log.add (call ("feature", "SupportLevel"));
        // The level is written even when the scripted result is a failure, so a caller has to look
        // at the result.
        level = support.supportLevel;
        return support.supportLevelResult;
    }

    const AAX_IPropertyMap* AcquireProperties() const override
    {
        log.add (call ("feature", "AcquireProperties"));

        // Without a per-format map the caller gets null and nothing is allocated or counted.
        if (! support.hasPerFormatMap)
            return nullptr;

        // The map is built as caller-owned, so it stays in liveAcquired until the caller deletes
        // it.
        auto map = std::make_unique<FakePropertyMap> (log, "featureProperties", true);
        // Each map gets its own copy of the scripted answers, so writes by one caller never reach
        // a later map.
        map->values = support.perFormat;
        return map.release();
    }

    const AAX_Feature_UID& ID() const override { return id; }

private:
    CallLog& log;
    const AAX_Feature_UID id;
    const StemFormatSupport support;
};

class FakeDescriptionHost final : public AAX_IDescriptionHost
{
public:
    FakeDescriptionHost (CallLog& logToUse, std::optional<StemFormatSupport> stemFormatAnswers)
        : log (logToUse), stemFormats (std::move (stemFormatAnswers))
    {
        log.name (this, "host");
    }

    const AAX_IFeatureInfo* AcquireFeatureProperties (const AAX_Feature_UID& feature) const override
    {
        log.add (call ("host", "AcquireFeatureProperties", { uidText (feature) }));

        // Only the stem format feature is answered; any other feature, or a host set up without
        // stem answers, gets null after the call is logged.
        if (feature != AAXATTR_ClientFeature_StemFormat || ! stemFormats.has_value())
            return nullptr;

        // Each call builds a new feature info, so two requests give two objects, each to be
        // deleted.
        return new FakeFeatureInfo (log, feature, *stemFormats);
    }

private:
    CallLog& log;
    const std::optional<StemFormatSupport> stemFormats;
};

//==============================================================================
class FakeComponentDescriptor final : public AAX_IComponentDescriptor
{
public:
    FakeComponentDescriptor (CallLog& logToUse, bool givesPropertyMaps)
        : log (logToUse), name ("component" + std::to_string (++log.componentCount)), givesMaps (givesPropertyMaps)
    {
        log.name (this, name);
    }

    AAX_Result AddAudioIn (AAX_CFieldIndex field) override               { return record ("AddAudioIn", { decimal (field) }); }
    AAX_Result AddAudioOut (AAX_CFieldIndex field) override              { return record ("AddAudioOut", { decimal (field) }); }
    AAX_Result AddAudioBufferLength (AAX_CFieldIndex field) override     { return record ("AddAudioBufferLength", { decimal (field) }); }
    AAX_Result AddSideChainIn (AAX_CFieldIndex field) override           { return record ("AddSideChainIn", { decimal (field) }); }
    AAX_Result AddDataInPort (AAX_CFieldIndex field, uint32_t size) override { return record ("AddDataInPort", { decimal (field), decimal (size) }); }
    AAX_Result AddPrivateData (AAX_CFieldIndex field, int32_t size) override { return record ("AddPrivateData", { decimal (field), decimal (size) }); }

    AAX_Result AddAuxOutputStem (AAX_CFieldIndex field, int32_t stemFormat, const char* stemName) override
    {
        return record ("AddAuxOutputStem", { decimal (field), hex ((uint32_t) stemFormat), quoted (stemName) });
    }

    AAX_Result AddMeters (AAX_CFieldIndex field, const AAX_CTypeID*, uint32_t meterCount) override
    {
        return record ("AddMeters", { decimal (field), decimal (meterCount) });
    }

    AAX_Result AddMIDINode (AAX_CFieldIndex field, AAX_EMIDINodeType nodeType, const char* nodeName, uint32_t channelMask) override
    {
        return record ("AddMIDINode", { decimal (field), decimal (nodeType), quoted (nodeName), hex (channelMask) });
    }

    AAX_IPropertyMap* NewPropertyMap() override
    {
        log.add (call (name, "NewPropertyMap"));

        // Models a host that refuses property maps; the call is still logged.
        if (! givesMaps)
            return nullptr;

        // The descriptor keeps the map in maps, so the pointer stays valid as long as the
        // descriptor, and it is not counted in liveAcquired.
        maps.push_back (std::make_unique<FakePropertyMap> (log, "properties" + std::to_string (++log.propertyMapCount), false));
        return maps.back().get();
    }

    AAX_Result AddProcessProc_Native (AAX_CProcessProc processProc, AAX_IPropertyMap* properties) override
    {
        // The cast gives null for null or for a map that is not a FakePropertyMap;
        // componentFormats then reports -1, -1 for this component.
        processProperties = dynamic_cast<FakePropertyMap*> (properties);
        // The procedure prints as "unnamed" unless something named its address in the log.
        return record ("AddProcessProc_Native", { log.nameOf (reinterpret_cast<const void*> (processProc)), log.nameOf (properties) });
    }

    // The property map handed over with the process procedure.
    FakePropertyMap* processProperties = nullptr;

private:
    AAX_Result record (const char* method, std::initializer_list<std::string> arguments)
    {
        log.add (call (name, method, arguments));
        return AAX_SUCCESS;
    }

    CallLog& log;
    const std::string name;
    const bool givesMaps;
    std::vector<std::unique_ptr<FakePropertyMap>> maps;
};

class FakeEffectDescriptor final : public AAX_IEffectDescriptor
{
public:
    FakeEffectDescriptor (CallLog& logToUse, bool givesComponentDescriptors, bool componentsGivePropertyMaps)
        : log (logToUse), givesComponents (givesComponentDescriptors), componentMaps (componentsGivePropertyMaps)
    {
        log.name (this, "effect");
    }

    AAX_IComponentDescriptor* NewComponentDescriptor() override
    {
        log.add (call ("effect", "NewComponentDescriptor"));

        if (! givesComponents)
            return nullptr;

        components.push_back (std::make_unique<FakeComponentDescriptor> (log, componentMaps));
        return components.back().get();
    }

    AAX_Result AddComponent (AAX_IComponentDescriptor* component) override
    {
        // Only fake components are remembered for componentFormats; the call is logged either way.
        if (auto* fake = dynamic_cast<FakeComponentDescriptor*> (component))
            addedComponents.push_back (fake);

        return record ("AddComponent", { log.nameOf (component) });
    }

    AAX_Result AddName (const char* text) override
    {
        // names stores a null name as an empty string, while the log shows it as null.
        names.push_back (text != nullptr ? text : "");
        return record ("AddName", { quoted (text) });
    }

    AAX_Result AddCategory (uint32_t category) override           { return record ("AddCategory", { decimal (category) }); }
    AAX_Result AddProcPtr (void* procPtr, AAX_CProcPtrID procId) override { return record ("AddProcPtr", { log.nameOf (procPtr), quoted (procId) }); }

    AAX_IPropertyMap* NewPropertyMap() override
    {
        log.add (call ("effect", "NewPropertyMap"));
        // Unlike component descriptors, the effect never refuses a property map.
        maps.push_back (std::make_unique<FakePropertyMap> (log, "effectProperties", false));
        return maps.back().get();
    }

    AAX_Result AddResourceInfo (AAX_EResourceType type, const char* info) override
    {
        return record ("AddResourceInfo", { decimal (type), quoted (info) });
    }

    AAX_Result AddMeterDescription (AAX_CTypeID meterId, const char* meterName, AAX_IPropertyMap* properties) override
    {
        return record ("AddMeterDescription", { hex (meterId), quoted (meterName), log.nameOf (properties) });
    }

    std::vector<FakeComponentDescriptor*> addedComponents;
    std::vector<std::string> names;

private:
    AAX_Result record (const char* method, std::initializer_list<std::string> arguments)
    {
        log.add (call ("effect", method, arguments));
        return AAX_SUCCESS;
    }

    CallLog& log;
    const bool givesComponents, componentMaps;
    std::vector<std::unique_ptr<FakeComponentDescriptor>> components;
    std::vector<std::unique_ptr<FakePropertyMap>> maps;
};

//==============================================================================
// The host's side of a registration.
struct FakeHostSetup
{
    bool hasDescriptionHost = true;
    // By default the host answers, per format, Supported for each of the 18 formats.
    std::optional<StemFormatSupport> stemFormats = StemFormatSupport::everyFormat (AAX_eSupportLevel_Supported);
    bool givesDescriptor = true;
    bool givesComponentDescriptors = true;
    bool componentsGivePropertyMaps = true;
};

class FakeCollection final : public AAX_ICollection
{
public:
    explicit FakeCollection (CallLog& logToUse, FakeHostSetup setup = {})
        : log (logToUse), givesDescriptor (setup.givesDescriptor),
          effect (log, setup.givesComponentDescriptors, setup.componentsGivePropertyMaps)
    {
        log.name (this, "collection");

        // Without a description host, DescriptionHost returns null after logging the call.
        if (setup.hasDescriptionHost)
            host = std::make_unique<FakeDescriptionHost> (log, setup.stemFormats);
    }

    AAX_IEffectDescriptor* NewDescriptor() override
    {
        log.add (call ("collection", "NewDescriptor"));
        // Every call returns the same effect object, so repeated requests share one descriptor and
        // its recorded components.
        return givesDescriptor ? &effect : nullptr;
    }

    AAX_Result AddEffect (const char* effectId, AAX_IEffectDescriptor* descriptor) override
    {
        return record ("AddEffect", { quoted (effectId), log.nameOf (descriptor) });
    }

    AAX_Result SetManufacturerName (const char* text) override { return record ("SetManufacturerName", { quoted (text) }); }
    AAX_Result AddPackageName (const char* text) override      { return record ("AddPackageName", { quoted (text) }); }
    AAX_Result SetPackageVersion (uint32_t version) override   { return record ("SetPackageVersion", { hex (version) }); }

    const AAX_IDescriptionHost* DescriptionHost() const override
    {
        log.add (call ("collection", "DescriptionHost"));
        return host.get();
    }

    // The main-bus stem formats of the components added, in order.
    std::vector<std::pair<int32_t, int32_t>> componentFormats() const
    {
        std::vector<std::pair<int32_t, int32_t>> formats;

        for (auto* component : effect.addedComponents)
        {
            const auto* map = component->processProperties;

            if (map == nullptr)
                formats.emplace_back (-1, -1);
            else
                formats.emplace_back (map->values.count (AAX_eProperty_InputStemFormat) != 0 ? map->values.at (AAX_eProperty_InputStemFormat) : -1,
                                      map->values.count (AAX_eProperty_OutputStemFormat) != 0 ? map->values.at (AAX_eProperty_OutputStemFormat) : -1);
        }

        return formats;
    }

    // Gives tests read access to the effect's recorded names and added components.
    const FakeEffectDescriptor& effectDescriptor() const { return effect; }

private:
    AAX_Result record (const char* method, std::initializer_list<std::string> arguments)
    {
        log.add (call ("collection", method, arguments));
        return AAX_SUCCESS;
    }

    CallLog& log;
    const bool givesDescriptor;
    FakeEffectDescriptor effect;
    std::unique_ptr<FakeDescriptionHost> host;
};
}
