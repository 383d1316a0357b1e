// A self-registering media plug-in for the tests, built once per kind:
//   1 "Tulk.TestAlpha": the whole contract; handles "*.tulkpic", renders a
//     3 x 2 picture, and reports metadata without "BITRATE";
//   2 "Tulk.TestBravo": the same files under a later ProgID;
//   3 "Tulk.TestCharlie": lacks IMediaInfo;
//   4 "Tulk.TestDelta": fails Initialize.
// GetName answers the ProgID, so a test can tell which plug-in answered.
#include "media/plugins/PluginContract.h"
#include "platform/Registry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComRegistration.h"
#include "platform/com/WideText.h"

#include <atomic>
#include <utility>
#include <string>

using namespace platform;

namespace {

#if TEST_PLUGIN_KIND == 1
constexpr const char16_t* kProgId = u"Tulk.TestAlpha";
constexpr CLSID kClsid = {0x7E57A001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
#elif TEST_PLUGIN_KIND == 2
constexpr const char16_t* kProgId = u"Tulk.TestBravo";
constexpr CLSID kClsid = {0x7E57A001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
#elif TEST_PLUGIN_KIND == 3
constexpr const char16_t* kProgId = u"Tulk.TestCharlie";
constexpr CLSID kClsid = {0x7E57A001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};
#else
// This branch also takes any kind other than 1, 2 and 3, while kInitializeFails below holds for 4
// exactly.
constexpr const char16_t* kProgId = u"Tulk.TestDelta";
constexpr CLSID kClsid = {0x7E57A001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x04}};
#endif
// Kind 3 still derives from IMediaInfo and compiles its methods; only QueryInterface hides the
// interface, so the class body stays the same for each kind.
constexpr bool kHasMediaInfo = TEST_PLUGIN_KIND != 3;
constexpr bool kInitializeFails = TEST_PLUGIN_KIND == 4;

// The match is case-sensitive, and a null path counts as empty text, so it matches no non-empty
// suffix. The size test comes first because the subtraction would wrap on a shorter text.
// "a.tulkpic" has 9 characters and ".tulkpic" 8, so substr(1) is compared and matches.
bool EndsWith(const char16_t* path, std::u16string_view suffix)
{
    const std::u16string_view text = path ? path : u"";
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Each call allocates a new string that the caller owns and must free with SysFreeString.
HRESULT Text(const char16_t* text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocString(text);
    return S_OK;
}

// Writes the picture's size into a destination's "REQUIRED" bag, as a
// plug-in tells the host what it renders.
void SetRequiredSize(IUnknown* target)
{
    // The way to the bag goes from the target to its destination interface, then to the
    // description, then to the "REQUIRED" key bag. If a step fails, or the target is null, the
    // function returns without a word, so callers can't tell whether the size was written.
    ComPtr<IRgbaDestination> destination;
    ComPtr<IDataBag> description, required;
    if (!target || FAILED(target->QueryInterface(IID_IRgbaDestination, destination.OutVoid()))
        || FAILED(destination->GetDescription(description.Out())) || !description
        || FAILED(description->GetKeyBag(u"REQUIRED", 0, required.Out())))
        return;
    const std::pair<const char16_t*, std::int32_t> values[] = {{u"WIDTH", 3}, {u"HEIGHT", 2}, {u"BPP", 32}};
    for (const auto& [key, value] : values) {
        // CanTransformFile and TransformFile may both be given the same destination, so a value
        // left by the earlier call is removed before the new one goes in.
        required->RemoveKey(key);
        required->AddLong(key, value);
    }
}

// VARIANT_TRUE is -1, not 1, so a C++ bool has to be translated instead of being stored as it is.
HRESULT Answer(bool yes, VARIANT_BOOL* out)
{
    if (!out)
        return E_POINTER;
    *out = yes ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// One object stands behind five interfaces and one reference count. The host reaches each
// interface through QueryInterface, and the object deletes itself when the last reference goes,
// whichever interface that reference was held through.
class TestPlugin final : public IPlugin,
                         public IPluginInfo,
                         public IMediaInfo,
                         public IDataHandler,
                         public IDataTransform {
public:
    // Each base has its own address inside the object, so the cast to the exact interface must
    // happen before the pointer becomes a void*. IID_IUnknown gets the IPlugin pointer every time,
    // because COM clients compare IUnknown pointers to tell whether two interfaces belong to one
    // object.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IPlugin)
            *object = static_cast<IPlugin*>(this);
        else if (iid == IID_IPluginInfo)
            *object = static_cast<IPluginInfo*>(this);
        else if (iid == IID_IMediaInfo && kHasMediaInfo)
            *object = static_cast<IMediaInfo*>(this);
        else if (iid == IID_IDataHandler)
            *object = static_cast<IDataHandler*>(this);
        else if (iid == IID_IDataTransform)
            *object = static_cast<IDataTransform*>(this);
        else
            return E_NOINTERFACE;
        // The pointer handed out carries its own reference, which the caller must release. The
        // failing paths leave before this line, so the count is unchanged for them.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override
    {
        // The result of the atomic decrement is kept in a local, so exactly one caller sees 0, and
        // no member is read after the delete.
        const ULONG left = --m_count;
        if (left == 0)
            delete this;
        return left;
    }

    // This has to come before GetMetadata and GetExtensions, which need the callback to create
    // their bags and answer E_FAIL without it. Null is refused, so a callback once set can be
    // replaced but not cleared here.
    HRESULT SetAppCallback(IAppCallback* callback) override
    {
        if (!callback)
            return E_POINTER;
        m_callback = ComPtr<IAppCallback>::Share(callback);
        return S_OK;
    }
    HRESULT Initialize() override { return kInitializeFails ? E_FAIL : S_OK; }
    HRESULT Shutdown() override { return S_OK; }
    // Before SetInstanceID is called this answers an empty string, not an error.
    HRESULT GetInstanceID(BSTR* id) override { return Text(m_instanceId.c_str(), id); }
    HRESULT SetInstanceID(BSTR id) override
    {
        if (!id)
            return E_POINTER;
        // The string copies the text, so the caller keeps its BSTR and still has to free it. The
        // null test above is needed because a std::u16string can't be assigned from a null
        // pointer.
        m_instanceId = id;
        return S_OK;
    }

    HRESULT GetName(BSTR* text) override { return Text(kProgId, text); }
    HRESULT GetTitle(BSTR* text) override { return Text(u"Test plug-in 1.0", text); }
    HRESULT GetCompany(BSTR* text) override { return Text(u"Tulk tests", text); }
    HRESULT GetVersion(BSTR* text) override { return Text(u"1.0", text); }
    HRESULT GetDescription(BSTR* text) override { return Text(u"A plug-in of the tests", text); }

    // Only the name is looked at and the file is never opened. A foreign path is not an error: it
    // gives S_OK with kMediaTypeUnknown.
    HRESULT GetMediaType(LPCWSTR path, std::int32_t* type) override
    {
        if (!type)
            return E_POINTER;
        *type = EndsWith(path, u".tulkpic") ? kMediaTypeVideo : kMediaTypeUnknown;
        return S_OK;
    }
    HRESULT GetSourceMediaType(IFileSource*, std::int32_t*) override { return E_NOTIMPL; }
    // The host's callback creates the bag and the caller receives it. The values are fixed, and
    // the path is not tested for its extension here.
    HRESULT GetMetadata(LPCWSTR path, IDataBag** metadata) override
    {
        if (!metadata)
            return E_POINTER;
        if (!m_callback || FAILED(m_callback->CreateDataBag(metadata)))
            return E_FAIL;
        (*metadata)->SetType(u"METADATA");
        (*metadata)->AddString(u"FILEPATH", path);
        (*metadata)->AddLong(u"DURATION", 61000);
        (*metadata)->AddLong(u"DATATYPE", kMediaTypeVideo);
        return S_OK;
    }
    HRESULT GetSourceMetadata(IFileSource*, IDataBag**) override { return E_NOTIMPL; }

    HRESULT GetExtensions(IDataBag** extensions) override
    {
        if (!extensions)
            return E_POINTER;
        if (!m_callback || FAILED(m_callback->CreateDataBag(extensions)))
            return E_FAIL;
        (*extensions)->SetType(u"EXTENSIONS");
        (*extensions)->AddString(u"EXTENSION", u"tulkpic");
        return S_OK;
    }
    // The suffix has no dot here, so "tulkpic" and ".tulkpic" are both accepted.
    HRESULT SupportsExtension(LPCWSTR extension, VARIANT_BOOL* yes) override
    {
        return Answer(EndsWith(extension, u"tulkpic"), yes);
    }
    HRESULT SupportsSource(IFileSource*, VARIANT_BOOL* yes) override { return Answer(false, yes); }
    // This is more than a question: for a matching path it also writes the picture size into the
    // destination, so the host can read it before a pixel is rendered.
    HRESULT CanTransformFile(LPCWSTR path, IUnknown* destination, VARIANT_BOOL* yes) override
    {
        const bool ours = EndsWith(path, u".tulkpic");
        if (ours)
            SetRequiredSize(destination);
        return Answer(ours, yes);
    }
    HRESULT CanTransformSource(IFileSource*, IUnknown*, VARIANT_BOOL* yes) override { return Answer(false, yes); }
    HRESULT SupportsFile(LPCWSTR path, VARIANT_BOOL* yes) override { return Answer(EndsWith(path, u".tulkpic"), yes); }
    HRESULT CanStreamFile(LPCWSTR, IUnknown*, VARIANT_BOOL* yes) override { return Answer(false, yes); }
    HRESULT SupportsStream(IUnknown*, VARIANT_BOOL* yes) override { return Answer(false, yes); }
    HRESULT CanStreamSource(IFileSource*, IUnknown*, VARIANT_BOOL* yes) override { return Answer(false, yes); }

    // Three by two pixels, every byte 0x40.
    HRESULT TransformFile(BSTR, IRgbaDestination* destination, IUnknown*) override
    {
        if (!destination)
            return E_POINTER;
        // 3 x 2 pixels at 4 bytes each make 24 bytes without row padding, which agrees with the
        // WIDTH, HEIGHT and BPP values of SetRequiredSize.
        const std::uint8_t pixels[3 * 2 * 4] = {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,
                                                0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40};
        ULONG bytes = sizeof pixels;
        const HRESULT hr = destination->Write(pixels, &bytes);
        // The size is written again after the pixels, whether or not Write succeeded; the caller
        // gets the result of Write.
        SetRequiredSize(destination);
        return hr;
    }
    HRESULT TransformSource(IFileSource*, IRgbaDestination*) override { return E_NOTIMPL; }

private:
    // A private destructor leaves Release as the way to end an object, so a plug-in can't be
    // placed on the stack or deleted from outside.
    ~TestPlugin() = default;

    // The count starts at 1 for the creator, and CreateInstance gives that reference back.
    std::atomic<ULONG> m_count{1};
    ComPtr<IAppCallback> m_callback;
    std::u16string m_instanceId;
};

// The factory is a single static object that is never deleted, so AddRef and Release answer a
// constant and QueryInterface hands out the pointer without counting.
class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* plugin = new TestPlugin;
        const HRESULT hr = plugin->QueryInterface(iid, object);
        // This drops the creator's reference. After a successful query the count goes from 2 to 1,
        // which is the caller's; after a failed one it goes from 1 to 0, and the plug-in is
        // deleted here.
        plugin->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

} // namespace

// The module holds a single class, so any other CLSID is turned away. The out pointer is cleared
// first, so a caller that gets an error doesn't keep an old value.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(clsid == kClsid))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    std::string path;
    std::string progId;
    // The function passes its own address to find the file it was loaded from, so the registered
    // path follows the module wherever it was built.
    if (!ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer), path) || !Utf16ToUtf8(kProgId, progId))
        return E_FAIL;
    // Two records are made: the COM server entry here, and below it a key named after the ProgID
    // under kPluginsKey.
    if (const HRESULT hr = RegisterInprocServer(kClsid, progId, "Test plug-in", path, "Both"); FAILED(hr))
        return hr;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, (std::string(kPluginsKey) + "\\" + progId).c_str(), 0, nullptr,
                       REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return REGDB_E_WRITEREGDB;
    static constexpr char kDescription[] = "Test plug-in";
    // sizeof counts the closing zero, which REG_SZ data should include: 12 characters give 13
    // bytes.
    const bool written = RegSetValueEx(key, "Description", 0, REG_SZ, reinterpret_cast<const BYTE*>(kDescription),
                                       sizeof kDescription)
        == ERROR_SUCCESS;
    // RegCloseKey stands first in the condition so that the key is closed even when the value
    // could not be written.
    return RegCloseKey(key) == ERROR_SUCCESS && written ? S_OK : REGDB_E_WRITEREGDB;
}

// The result of deleting the plug-in key is ignored, so a key that is already gone doesn't keep
// the COM entry from being removed.
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    std::string progId;
    if (!Utf16ToUtf8(kProgId, progId))
        return E_FAIL;
    (void)RegDeleteTree(HKEY_LOCAL_MACHINE, (std::string(kPluginsKey) + "\\" + progId).c_str());
    return UnregisterInprocServer(kClsid, progId);
}
