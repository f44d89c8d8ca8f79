#pragma once

// Our own stand-in of the AAX SDK's effect-description interfaces, under the
// SDK's names, so that the description reads as it would against the SDK.
// Only what the effect's description uses is declared here.
//
// The AAX SDK and AAX hosts exist only on Windows and macOS, and JUCE compiles
// its AAX client only there. A module built with the SDK does not use this
// stand-in or EffectDescription: JUCE's own AAX wrapper describes the effect,
// configured by juce_add_plugin from the same identity list at the top of
// CMakeLists.txt (names, codes, version, AAX identifier and category).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kelvane::aax
{
using AAX_Result = int32_t;
using AAX_CBoolean = uint8_t;
using AAX_CPropertyValue = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CFieldIndex = int32_t;
using AAX_CProcPtrID = const char*;

// The host calls it with the contexts of all instances it processes at once.
using AAX_CProcessProc = void (*) (void* const instancesBegin[], const void* instancesEnd);

enum AAX_EError : AAX_Result
{
    AAX_SUCCESS = 0,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_UNKNOWN_EXCEPTION = -20042
};

//==============================================================================
// A stem format: an index in the upper 16 bits, the channel count in the lower.
constexpr int32_t AAX_STEM_FORMAT (int16_t index, uint16_t channelCount) noexcept
{
    return (int32_t) (((uint32_t) (uint16_t) index << 16) | channelCount);
}

constexpr int16_t AAX_STEM_FORMAT_INDEX (int32_t stemFormat) noexcept
{
    return (int16_t) (((uint32_t) stemFormat >> 16) & 0xffff);
}

constexpr uint16_t AAX_STEM_FORMAT_CHANNEL_COUNT (int32_t stemFormat) noexcept
{
    return (uint16_t) ((uint32_t) stemFormat & 0xffff);
}

enum AAX_EStemFormat : int32_t
{
    AAX_eStemFormat_Mono = AAX_STEM_FORMAT (0, 1),
    AAX_eStemFormat_Stereo = AAX_STEM_FORMAT (1, 2),
    AAX_eStemFormat_LCR = AAX_STEM_FORMAT (2, 3),
    AAX_eStemFormat_LCRS = AAX_STEM_FORMAT (3, 4),
    AAX_eStemFormat_Quad = AAX_STEM_FORMAT (4, 4),
    AAX_eStemFormat_5_0 = AAX_STEM_FORMAT (5, 5),
    AAX_eStemFormat_5_1 = AAX_STEM_FORMAT (6, 6),
    AAX_eStemFormat_6_0 = AAX_STEM_FORMAT (7, 6),
    AAX_eStemFormat_6_1 = AAX_STEM_FORMAT (8, 7),
    AAX_eStemFormat_7_0_SDDS = AAX_STEM_FORMAT (9, 7),
    AAX_eStemFormat_7_1_SDDS = AAX_STEM_FORMAT (10, 8),
    AAX_eStemFormat_7_0_DTS = AAX_STEM_FORMAT (11, 7),
    AAX_eStemFormat_7_1_DTS = AAX_STEM_FORMAT (12, 8),
    AAX_eStemFormat_7_0_2 = AAX_STEM_FORMAT (13, 9),
    AAX_eStemFormat_7_1_2 = AAX_STEM_FORMAT (14, 10),
    AAX_eStemFormat_Ambi_1_ACN = AAX_STEM_FORMAT (15, 4),
    AAX_eStemFormat_Ambi_2_ACN = AAX_STEM_FORMAT (16, 9),
    AAX_eStemFormat_Ambi_3_ACN = AAX_STEM_FORMAT (17, 16)
};

enum AAX_EProperty : int32_t
{
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_PlugInID_AudioSuite = 14,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_CanBypass = 60,
    AAX_eProperty_Constraint_MultiMonoSupport = 304,
    AAX_eProperty_ObservesTransportState = 309
};

enum AAX_EPlugInCategory : uint32_t
{
    AAX_ePlugInCategory_None = 0,
    AAX_ePlugInCategory_EQ = 0x00000001
};

enum AAX_EMIDINodeType : int32_t
{
    AAX_eMIDINodeType_LocalInput = 0,
    AAX_eMIDINodeType_LocalOutput = 1
};

enum AAX_ESupportLevel : int32_t
{
    AAX_eSupportLevel_Uninitialized = 0,
    AAX_eSupportLevel_Unsupported = 1,
    AAX_eSupportLevel_Supported = 2,
    AAX_eSupportLevel_Disabled = 3,
    AAX_eSupportLevel_ByProperty = 4
};

enum AAX_EResourceType : int32_t
{
    AAX_eResourceType_None = 0,
    AAX_eResourceType_PageTable = 1
};

inline constexpr AAX_CProcPtrID kAAX_ProcPtrID_Create_EffectParameters = "AAXProcPtrID_Create_EffectParameters";
inline constexpr AAX_CProcPtrID kAAX_ProcPtrID_Create_EffectGUI = "AAXProcPtrID_Create_EffectGUI";

// A field's index in the context the host hands the process procedure.
#define AAX_FIELD_INDEX(contextType, member) \
    ((::kelvane::aax::AAX_CFieldIndex) (offsetof (contextType, member) / sizeof (void*)))

//==============================================================================
struct acfUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

constexpr bool operator== (const acfUID& a, const acfUID& b) noexcept
{
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;

    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3;
}

constexpr bool operator!= (const acfUID& a, const acfUID& b) noexcept { return ! (a == b); }

using AAX_Feature_UID = acfUID;

// The host's support for each stem format.
inline constexpr AAX_Feature_UID AAXATTR_ClientFeature_StemFormat {
    0x729dd3e6, 0xd3dc, 0x484c, { 0x91, 0x69, 0xf0, 0x64, 0xa0, 0x12, 0x60, 0x1d }
};

//==============================================================================
class AAX_IPropertyMap
{
public:
    virtual ~AAX_IPropertyMap() = default;

    // True when the property is in the map.
    virtual AAX_CBoolean GetProperty (AAX_EProperty property, AAX_CPropertyValue* value) const = 0;
    virtual AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) = 0;
};

// What the host says about one of its features.
class AAX_IFeatureInfo
{
public:
    virtual ~AAX_IFeatureInfo() = default;

    virtual AAX_Result SupportLevel (AAX_ESupportLevel& supportLevel) const = 0;

    // Per-item support when the level is ByProperty. The caller owns the map; may be null.
    virtual const AAX_IPropertyMap* AcquireProperties() const = 0;

    virtual const AAX_Feature_UID& ID() const = 0;
};

class AAX_IDescriptionHost
{
public:
    virtual ~AAX_IDescriptionHost() = default;

    // The caller owns the answer; null when the host knows nothing of the feature.
    virtual const AAX_IFeatureInfo* AcquireFeatureProperties (const AAX_Feature_UID& feature) const = 0;
};

// One processing configuration of an effect. Property maps it makes stay its own.
class AAX_IComponentDescriptor
{
public:
    virtual ~AAX_IComponentDescriptor() = default;

    virtual AAX_Result AddAudioIn (AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioOut (AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioBufferLength (AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddSideChainIn (AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddDataInPort (AAX_CFieldIndex field, uint32_t packetSize) = 0;
    virtual AAX_Result AddAuxOutputStem (AAX_CFieldIndex field, int32_t stemFormat, const char* name) = 0;
    virtual AAX_Result AddPrivateData (AAX_CFieldIndex field, int32_t dataSize) = 0;
    virtual AAX_Result AddMeters (AAX_CFieldIndex field, const AAX_CTypeID* meterIds, uint32_t meterCount) = 0;
    virtual AAX_Result AddMIDINode (AAX_CFieldIndex field, AAX_EMIDINodeType nodeType,
                                    const char* nodeName, uint32_t channelMask) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddProcessProc_Native (AAX_CProcessProc processProc, AAX_IPropertyMap* properties) = 0;
};

// The effect. Component descriptors and property maps it makes stay its own.
class AAX_IEffectDescriptor
{
public:
    virtual ~AAX_IEffectDescriptor() = default;

    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX_Result AddComponent (AAX_IComponentDescriptor* component) = 0;
    virtual AAX_Result AddName (const char* name) = 0;
    virtual AAX_Result AddCategory (uint32_t category) = 0;
    virtual AAX_Result AddProcPtr (void* procPtr, AAX_CProcPtrID procId) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddResourceInfo (AAX_EResourceType type, const char* info) = 0;
    virtual AAX_Result AddMeterDescription (AAX_CTypeID meterId, const char* name, AAX_IPropertyMap* properties) = 0;
};

// What the host hands the module at registration. Descriptors it makes stay its own.
class AAX_ICollection
{
public:
    virtual ~AAX_ICollection() = default;

    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect (const char* effectId, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX_Result SetManufacturerName (const char* name) = 0;
    virtual AAX_Result AddPackageName (const char* name) = 0;
    virtual AAX_Result SetPackageVersion (uint32_t version) = 0;

    // Null from hosts that answer no feature queries.
    virtual const AAX_IDescriptionHost* DescriptionHost() const = 0;
};

//==============================================================================
namespace Exception
{
    // An error that carries an AAX result; the registration entry returns it.
    class ResultError : public std::runtime_error
    {
    public:
        ResultError (AAX_Result resultCode, const std::string& what)
            : std::runtime_error (what), result (resultCode) {}

        AAX_Result Result() const noexcept { return result; }

    private:
        AAX_Result result;
    };
}
}
