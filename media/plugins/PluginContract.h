/*
 * Declares the interface IDs and abstract classes through which the program and its media plug-ins
 * talk. A plug-in is held as an IUnknown and queried for the interface that suits the question,
 * such as IMediaInfo for facts about a file or IDataHandler for whether it is supported. Files can
 * be named by path or passed as an IFileSource, and structured answers travel as IDataBag objects.
 * Reference counts decide how long each object lives.
 */
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"
#include "platform/com/Variant.h"

#include <cstdint>

// The contract between the program and its media plug-ins: in-process COM
// servers found by ProgID under kPluginsKey. Both sides are built against
// these declarations (32-bit "long" values are std::int32_t); the method order of every interface is part of the
// binary contract. Plug-in calls never throw: every method answers an
// HRESULT, and a yes/no answer is VARIANT_FALSE unless the call succeeded.

// Where plug-ins list themselves, one subkey per ProgID, below HKEY_LOCAL_MACHINE.
inline constexpr const char* kPluginsKey = "SOFTWARE\\Project Tulk\\Project Tulk\\Plugins";

// Media type codes of IMediaInfo and of the "DATATYPE" value.
inline constexpr std::int32_t kMediaTypePicture = 1;
// With a non-zero byType, IsMediaFile accepts this code and kMediaTypeVideo, but not
// kMediaTypePicture.
inline constexpr std::int32_t kMediaTypeAudio = 2;
inline constexpr std::int32_t kMediaTypeVideo = 3;
// MediaFileInfo starts with this value, and its GetTypeCode turns it into "0000".
inline constexpr std::int32_t kMediaTypeUnknown = -1;

// {2F314CA8-0302-46A0-B0DF-1C61D4138391}
inline constexpr platform::IID IID_IPlugin = {0x2F314CA8, 0x0302, 0x46A0, {0xB0, 0xDF, 0x1C, 0x61, 0xD4, 0x13, 0x83, 0x91}};
// {40CDE0BD-3C2B-4952-AC9F-14BABE92A519}
inline constexpr platform::IID IID_IPluginInfo = {0x40CDE0BD, 0x3C2B, 0x4952, {0xAC, 0x9F, 0x14, 0xBA, 0xBE, 0x92, 0xA5, 0x19}};
// {9B1E272F-D889-48DA-857D-E3863994B6F3}
inline constexpr platform::IID IID_IPluginConfig = {0x9B1E272F, 0xD889, 0x48DA, {0x85, 0x7D, 0xE3, 0x86, 0x39, 0x94, 0xB6, 0xF3}};
// {7054B768-3FC3-46B5-B4DD-DBBA87511963}
inline constexpr platform::IID IID_IMediaInfo = {0x7054B768, 0x3FC3, 0x46B5, {0xB4, 0xDD, 0xDB, 0xBA, 0x87, 0x51, 0x19, 0x63}};
// {CB6C8E66-91E2-40C2-A672-850796EAA7B7}
inline constexpr platform::IID IID_IDataHandler = {0xCB6C8E66, 0x91E2, 0x40C2, {0xA6, 0x72, 0x85, 0x07, 0x96, 0xEA, 0xA7, 0xB7}};
// {B5C61E00-3246-4FCE-9B4B-62D05F204977}
inline constexpr platform::IID IID_IDataTransform = {0xB5C61E00, 0x3246, 0x4FCE, {0x9B, 0x4B, 0x62, 0xD0, 0x5F, 0x20, 0x49, 0x77}};
// {E67E9948-7FEE-4D0F-8A8C-15A049272FC6}
inline constexpr platform::IID IID_IDataHandlerQuery = {0xE67E9948, 0x7FEE, 0x4D0F, {0x8A, 0x8C, 0x15, 0xA0, 0x49, 0x27, 0x2F, 0xC6}};
// {69A30666-59D3-4EB3-99F1-9631869181ED}
inline constexpr platform::IID IID_IAppCallback = {0x69A30666, 0x59D3, 0x4EB3, {0x99, 0xF1, 0x96, 0x31, 0x86, 0x91, 0x81, 0xED}};
// {A26D1582-5F36-41F7-A707-57BAA063ECE5}
inline constexpr platform::IID IID_IDataBag = {0xA26D1582, 0x5F36, 0x41F7, {0xA7, 0x07, 0x57, 0xBA, 0xA0, 0x63, 0xEC, 0xE5}};
// {503C45BF-0773-46A4-B7BE-C89CD9C1CE8F}
inline constexpr platform::IID IID_IFileSource = {0x503C45BF, 0x0773, 0x46A4, {0xB7, 0xBE, 0xC8, 0x9C, 0xD9, 0xC1, 0xCE, 0x8F}};
// {F6F6F727-5164-4709-8638-0BC5737D67FB}
inline constexpr platform::IID IID_IRgbaDestination = {0xF6F6F727, 0x5164, 0x4709, {0x86, 0x38, 0x0B, 0xC5, 0x73, 0x7D, 0x67, 0xFB}};

// Interfaces are deleted only through Release.
#define TULK_CONTRACT_INTERFACE(name) \
protected:                            \
    ~name() = default;

// Entries can be reached in two ways: by one index over all keys, or by a key and an index within
// it. If key "A" holds two values and "B" one, index 2 over all keys is the value that "B" has at
// index 0.
class IDataBag : public platform::IUnknown {
public:
    // By COM convention the caller frees the returned BSTR.
    virtual platform::HRESULT GetType(platform::BSTR* type) = 0;
    // The type is also the key under which a parent files this bag, so it is set before AddBag, as
    // CFileSource does with "REQUIRED".
    virtual platform::HRESULT SetType(platform::LPCWSTR type) = 0;
    // Values and child bags are cleared separately; emptying a bag takes this call and ClearBags.
    virtual platform::HRESULT ClearValues() = 0;
    virtual platform::HRESULT ClearBags() = 0;
    // Value keys and bag keys are separate: CDataBag keeps them in two maps, so one name can stand
    // in both. RemoveBagKey is the counterpart for child bags.
    virtual platform::HRESULT RemoveKey(platform::LPCWSTR key) = 0;
    virtual platform::HRESULT RemoveBagKey(platform::LPCWSTR key) = 0;
    // Adding under a key that exists appends to its list, so a key can hold several values, in the
    // order they were added.
    virtual platform::HRESULT AddLong(platform::LPCWSTR key, std::int32_t value) = 0;
    virtual platform::HRESULT AddDouble(platform::LPCWSTR key, double value) = 0;
    virtual platform::HRESULT AddShort(platform::LPCWSTR key, std::int16_t value) = 0;
    virtual platform::HRESULT AddString(platform::LPCWSTR key, platform::LPCWSTR value) = 0;
    // Takes the same parameters as AddDouble but has its own slot in the method table. Dropping or
    // moving it would shift each later method and break plug-ins already built.
    virtual platform::HRESULT AddDouble2(platform::LPCWSTR key, double value) = 0;
    // No key is passed, because the child's own type serves as the key. Children of the same type
    // form an ordered list.
    virtual platform::HRESULT AddBag(IDataBag* child) = 0;
    virtual platform::HRESULT GetValueCount(std::int32_t* count) = 0;
    virtual platform::HRESULT GetValueAt(std::int32_t index, platform::VARIANT* value) = 0;
    virtual platform::HRESULT SetValueAt(std::int32_t index, const platform::VARIANT* value) = 0;
    virtual platform::HRESULT GetKeyValueCount(platform::LPCWSTR key, std::int32_t* count) = 0;
    // The index starts at 0 within the key. GetMediaFileInfo shows the pattern: initialise the
    // VARIANT before the call and clear it afterwards, since it may own memory such as a string.
    virtual platform::HRESULT GetKeyValue(platform::LPCWSTR key, std::int32_t index, platform::VARIANT* value) = 0;
    virtual platform::HRESULT SetKeyValue(platform::LPCWSTR key, std::int32_t index, const platform::VARIANT* value) = 0;
    virtual platform::HRESULT GetBagCount(std::int32_t* count) = 0;
    // By COM convention the returned bag carries a reference that the caller must release; the
    // same goes for GetKeyBag.
    virtual platform::HRESULT GetBagAt(std::int32_t index, IDataBag** bag) = 0;
    virtual platform::HRESULT GetKeyBagCount(platform::LPCWSTR key, std::int32_t* count) = 0;
    virtual platform::HRESULT GetKeyBag(platform::LPCWSTR key, std::int32_t index, IDataBag** bag) = 0;
    // Must stay last in the class, as it switches to protected access. The protected destructor
    // makes `delete` on an interface pointer a compile error, and since it is not virtual it adds
    // no slot to the method table.
    TULK_CONTRACT_INTERFACE(IDataBag)
};

// Passed to a plug-in through SetAppCallback, so that it can obtain bags without a bag class of
// its own. CFileSource makes its bags through it too.
class IAppCallback : public platform::IUnknown {
public:
    // The caller owns the reference it gets; CFileSource takes it straight into a ComPtr and then
    // gives the bag its type.
    virtual platform::HRESULT CreateDataBag(IDataBag** bag) = 0;
    virtual platform::HRESULT GetAppDirectory(platform::BSTR* directory) = 0;
    TULK_CONTRACT_INTERFACE(IAppCallback)
};

// A source has a single current position, which Seek and Read both move. Code that is handed a
// source therefore finds it wherever the previous user left it.
class IFileSource : public platform::IUnknown {
public:
    // For a closed file CFileSource answers VARIANT_FALSE together with E_FAIL, so a failure code
    // here can be an ordinary "no".
    virtual platform::HRESULT IsOpen(platform::VARIANT_BOOL* open) = 0;
    // The distance counts from the current position. Going from 100 to 40 is -60, passed as high
    // -1 and low 0xFFFFFFC4. CFileSource only reads the two numbers and does not write the new
    // position back; GetPosition gives that.
    virtual platform::HRESULT Seek(std::int32_t* distanceHigh, platform::ULONG* distanceLow) = 0;
    virtual platform::HRESULT GetPosition(std::int32_t* positionHigh, platform::ULONG* positionLow) = 0;
    // CFileSource hands out its own bag with an added reference, not a copy. The pointer can be
    // null although the call succeeds, when the bag could not be made.
    virtual platform::HRESULT GetDescription(IDataBag** description) = 0;
    // `bytes` holds the room in the buffer on entry and the number of bytes read on return. With
    // 100 bytes left, asking CFileSource for 4096 gives 100 and the next call gives 0, which marks
    // the end. Asking for 0 bytes is refused with E_INVALIDARG, so the two cases cannot be
    // confused.
    virtual platform::HRESULT Read(std::uint8_t* buffer, platform::ULONG* bytes) = 0;
    // CFileSource also empties the description here, so a bag obtained earlier loses its contents.
    // Closing twice answers E_FAIL.
    virtual platform::HRESULT Close() = 0;
    TULK_CONTRACT_INTERFACE(IFileSource)
};

// The target that IDataTransform is given for its output. It is the writing counterpart of
// IFileSource, again with a description in a bag.
class IRgbaDestination : public platform::IUnknown {
public:
    virtual platform::HRESULT IsAllocated(platform::VARIANT_BOOL* allocated) = 0;
    virtual platform::HRESULT SetSize(platform::ULONG* sizeHigh, platform::ULONG* size) = 0;
    virtual platform::HRESULT GetSize(platform::ULONG* sizeHigh, platform::ULONG* size) = 0;
    virtual platform::HRESULT GetDescription(IDataBag** description) = 0;
    virtual platform::HRESULT Write(const std::uint8_t* data, platform::ULONG* bytes) = 0;
    virtual platform::HRESULT Free() = 0;
    TULK_CONTRACT_INTERFACE(IRgbaDestination)
};

class IPlugin : public platform::IUnknown {
public:
    // A plug-in that keeps the pointer after the call must add its own reference, as COM requires.
    virtual platform::HRESULT SetAppCallback(IAppCallback* callback) = 0;
    virtual platform::HRESULT Initialize() = 0;
    virtual platform::HRESULT Shutdown() = 0;
    virtual platform::HRESULT GetInstanceID(platform::BSTR* id) = 0;
    // The string stays the caller's, by the COM rule for input parameters; a plug-in that needs it
    // later has to copy it.
    virtual platform::HRESULT SetInstanceID(platform::BSTR id) = 0;
    TULK_CONTRACT_INTERFACE(IPlugin)
};

// All the methods share one signature, so swapping two of them would still compile and quietly
// return, say, the company where the title is wanted.
class IPluginInfo : public platform::IUnknown {
public:
    virtual platform::HRESULT GetName(platform::BSTR* text) = 0;
    virtual platform::HRESULT GetTitle(platform::BSTR* text) = 0;
    virtual platform::HRESULT GetCompany(platform::BSTR* text) = 0;
    virtual platform::HRESULT GetVersion(platform::BSTR* text) = 0;
    virtual platform::HRESULT GetDescription(platform::BSTR* text) = 0;
    TULK_CONTRACT_INTERFACE(IPluginInfo)
};

// Unlike the PC_ShowProperties notification of the native plug-ins, this hands no settings bytes
// back to the program, only an HRESULT.
class IPluginConfig : public platform::IUnknown {
public:
    // `owner` is the window to own the plug-in's settings window.
    virtual platform::HRESULT ShowProperties(std::uintptr_t owner) = 0;
    TULK_CONTRACT_INTERFACE(IPluginConfig)
};

// Both questions, type and metadata, come in two forms: by path and by an IFileSource.
class IMediaInfo : public platform::IUnknown {
public:
    // After a failure `type` is not to be relied on; GetMediaTypeCode puts it back to
    // kMediaTypeUnknown.
    virtual platform::HRESULT GetMediaType(platform::LPCWSTR path, std::int32_t* type) = 0;
    virtual platform::HRESULT GetSourceMediaType(IFileSource* source, std::int32_t* type) = 0;
    // GetMediaFileInfo reads "DURATION", "BITRATE" and "DATATYPE" from this bag, each at index 0,
    // and takes a value only when it is a VT_I4.
    virtual platform::HRESULT GetMetadata(platform::LPCWSTR path, IDataBag** metadata) = 0;
    virtual platform::HRESULT GetSourceMetadata(IFileSource* source, IDataBag** metadata) = 0;
    TULK_CONTRACT_INTERFACE(IMediaInfo)
};

// Each yes/no answer has two parts, the HRESULT and `yes`, and both must be checked. IsMediaFile
// sets its variable to VARIANT_FALSE before it asks.
class IDataHandler : public platform::IUnknown {
public:
    virtual platform::HRESULT GetExtensions(IDataBag** extensions) = 0;
    virtual platform::HRESULT SupportsExtension(platform::LPCWSTR extensionOrPath, platform::VARIANT_BOOL* yes) = 0;
    virtual platform::HRESULT SupportsSource(IFileSource* source, platform::VARIANT_BOOL* yes) = 0;
    // The destination arrives as a plain IUnknown, so the plug-in has to query it for an interface
    // it knows before using it.
    virtual platform::HRESULT CanTransformFile(platform::LPCWSTR path, platform::IUnknown* destination,
                                               platform::VARIANT_BOOL* yes) = 0;
    virtual platform::HRESULT CanTransformSource(IFileSource* source, platform::IUnknown* destination,
                                                 platform::VARIANT_BOOL* yes) = 0;
    // IsMediaFile relies on this method when byType is 0.
    virtual platform::HRESULT SupportsFile(platform::LPCWSTR path, platform::VARIANT_BOOL* yes) = 0;
    virtual platform::HRESULT CanStreamFile(platform::LPCWSTR path, platform::IUnknown* stream,
                                            platform::VARIANT_BOOL* yes) = 0;
    virtual platform::HRESULT SupportsStream(platform::IUnknown* stream, platform::VARIANT_BOOL* yes) = 0;
    virtual platform::HRESULT CanStreamSource(IFileSource* source, platform::IUnknown* stream,
                                              platform::VARIANT_BOOL* yes) = 0;
    TULK_CONTRACT_INTERFACE(IDataHandler)
};

class IDataTransform : public platform::IUnknown {
public:
    // The path is a BSTR here, not an LPCWSTR as elsewhere. A BSTR stores its length in front of
    // the text, so the caller must allocate one; a plain string literal will not do.
    virtual platform::HRESULT TransformFile(platform::BSTR path, IRgbaDestination* destination,
                                            platform::IUnknown* progress) = 0;
    virtual platform::HRESULT TransformSource(IFileSource* source, IRgbaDestination* destination) = 0;
    TULK_CONTRACT_INTERFACE(IDataTransform)
};

// Repeats four of IDataHandler's questions without the `yes` parameter, so the HRESULT itself has
// to carry the answer.
class IDataHandlerQuery : public platform::IUnknown {
public:
    virtual platform::HRESULT QuerySupportsFile(platform::LPCWSTR path) = 0;
    virtual platform::HRESULT QueryCanStreamFile(platform::LPCWSTR path, platform::IUnknown* stream) = 0;
    virtual platform::HRESULT QuerySupportsStream(platform::IUnknown* stream) = 0;
    virtual platform::HRESULT QueryCanStreamSource(IFileSource* source, platform::IUnknown* stream) = 0;
    TULK_CONTRACT_INTERFACE(IDataHandlerQuery)
};

#undef TULK_CONTRACT_INTERFACE
