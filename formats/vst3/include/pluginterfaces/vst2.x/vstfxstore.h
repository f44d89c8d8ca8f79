#pragma once

// The VST2 bank layout that JUCE's VST3 client wraps around the processor's
// state when the module may replace a VST2 build: it writes the header of a
// chunk bank ('CcnK' ... 'FBCh') and reads it back from old sessions.
// Only what that client touches is declared here. JUCE includes this file
// inside its own namespace Vst2, so it must include nothing itself.
// All numbers are stored big-endian.

typedef int VstInt32;

struct fxProgram
{
    VstInt32 chunkMagic;    // 'CcnK'
    VstInt32 byteSize;      // size of this chunk without chunkMagic and byteSize
    VstInt32 fxMagic;       // 'FxCk' or 'FPCh'
    VstInt32 version;
    VstInt32 fxID;          // the VST2 unique ID
    VstInt32 fxVersion;
    VstInt32 numParams;
    char prgName[28];

    union
    {
        float params[1];

        struct
        {
            VstInt32 size;
            char chunk[1];
        } data;
    } content;
};

struct fxBank
{
    VstInt32 chunkMagic;    // 'CcnK'
    VstInt32 byteSize;      // size of this chunk without chunkMagic and byteSize
    VstInt32 fxMagic;       // 'FxBk', or 'FBCh' for an opaque chunk
    VstInt32 version;       // 1 or 2
    VstInt32 fxID;          // the VST2 unique ID
    VstInt32 fxVersion;
    VstInt32 numPrograms;
    VstInt32 currentProgram;
    char future[124];       // zero

    union
    {
        fxProgram programs[1];

        struct
        {
            VstInt32 size;  // size of the opaque chunk
            char chunk[1];  // the chunk's first byte, at offset 160
        } data;
    } content;
};
