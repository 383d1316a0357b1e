/*
 * Exercises the COM layer from its text types up to activation. The first tests cover BSTR
 * comparison and ownership, UTF-8 and UTF-16 conversion, and the text form of a GUID. The last one
 * joins them: a class registered under its GUID text is found by ProgID, then created by CLSID
 * from what the registry holds. It works on process-wide state, the registry and the local server
 * activator, so it resets the one at both ends and takes its own activator out again.
 */
#include "platform/Registry.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComActivation.h"
#include "platform/com/ComRegistration.h"
#include "platform/com/GuidText.h"
#include "platform/com/Variant.h"
#include "platform/com/WideText.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(Com, VarBstrCmpIgnoresCaseFirstAndPutsLowerCaseFirstOnATie)
{
    struct Case {
        const char16_t* left;
        const char16_t* right;
        HRESULT expected;
    };
    // Case counts only once the texts are otherwise equal. In aBc against abC the first difference
    // is B against b, and lower case sorts first, so the left is greater. Length outranks case: ab
    // comes before ABC. Z after a rules out plain code order, where 0x5A would precede 0x61.
    const Case cases[] = {
        {u"abc", u"abc", VARCMP_EQ},   {u"abc", u"ABD", VARCMP_LT}, {u"ABD", u"abc", VARCMP_GT},
        {u"abc", u"ABC", VARCMP_LT},   {u"ABC", u"abc", VARCMP_GT}, {u"aBc", u"abC", VARCMP_GT},
        {u"ab", u"ABC", VARCMP_LT},    {nullptr, u"", VARCMP_EQ},   {nullptr, u"a", VARCMP_LT},
        {u"\u00e9t\u00e9", u"\u00c9T\u00c9", VARCMP_LT}, {u"Z", u"a", VARCMP_GT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarBstrCmp(c.left, c.right, 0, 0), c.expected);
}

TEST(Com, BstrAndVariantOwnTheirText)
{
    BSTR text = SysAllocString(u"h\u00e9llo");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 5u);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    VARIANT source;
    VariantInit(&source);
    // With this tag set, the variant owns the text and VariantClear frees it, so the test must not
    // call SysFreeString as well.
    source.vt = VT_BSTR;
    source.bstrVal = text;
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    // The copy needs its own allocation, because both variants are cleared below and a shared
    // pointer would be freed twice.
    EXPECT_NE(copy.bstrVal, text);
    EXPECT_EQ(std::u16string(copy.bstrVal), u"h\u00e9llo");
    EXPECT_EQ(VariantClear(&source), S_OK);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(copy.vt, VT_EMPTY);
}

TEST(Com, TextConvertsExactlyOrNotAtAll)
{
    std::u16string wide;
    ASSERT_TRUE(Utf8ToUtf16("a\xC3\xA9\xF0\x9F\x93\xB7", wide)); // a, e acute, a camera
    EXPECT_EQ(wide, u"a\u00e9\U0001F4F7");
    std::string narrow;
    ASSERT_TRUE(Utf16ToUtf8(wide, narrow));
    EXPECT_EQ(narrow, "a\xC3\xA9\xF0\x9F\x93\xB7");
    EXPECT_FALSE(Utf8ToUtf16("\xE9t\xE9", wide)); // Latin-1, not UTF-8
    // A high surrogate with no low one after it stands for no character, so there is nothing to
    // encode.
    EXPECT_FALSE(Utf16ToUtf8(std::u16string(1, u'\xD800'), narrow));
}

TEST(Com, GuidTextRoundTrips)
{
    const GUID guid = {0x2F314CA8, 0x0302, 0x46A0, {0xB0, 0xDF, 0x1C, 0x61, 0xD4, 0x13, 0x83, 0x91}};
    EXPECT_EQ(GuidToRegistryText(guid), "{2F314CA8-0302-46A0-B0DF-1C61D4138391}");
    GUID read;
    ASSERT_TRUE(GuidFromRegistryText("{2f314ca8-0302-46a0-b0df-1c61d4138391}", read));
    EXPECT_TRUE(read == guid);
    // Reading accepts either case of hex digit but insists on the braces.
    EXPECT_FALSE(GuidFromRegistryText("2F314CA8-0302-46A0-B0DF-1C61D4138391", read));
    EXPECT_FALSE(GuidFromRegistryText("{2F314CA8-0302-46A0-B0DF-1C61D413839G}", read));
}

TEST(Com, RegistrationIsWhatActivationReads)
{
    tulk::test::TempHome home;
    RegistryReset();
    const CLSID clsid = {0x11112222, 0x3333, 0x4444, {5, 6, 7, 8, 9, 10, 11, 12}};
    ASSERT_EQ(RegisterInprocServer(clsid, "Tulk.Missing", "Nothing", "/no/such/library.so", "Both"), S_OK);
    CLSID read;
    ASSERT_EQ(CLSIDFromProgID(u"Tulk.Missing", &read), S_OK);
    EXPECT_TRUE(read == clsid);
    // Starts out non-null, so the null seen after the failed call proves that the call cleared it.
    void* object = &read;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &object), CO_E_DLLNOTFOUND);
    EXPECT_EQ(object, nullptr);

    // The seam for local servers: a LocalServer32 entry goes to the installed activator.
    HKEY key = nullptr;
    const std::string local = std::string(kClassesRoot) + "\\CLSID\\" + GuidToRegistryText(clsid) + "\\LocalServer32";
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, local.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The null name selects the key's default value; 12 is the 11 characters of the path plus the
    // terminating zero.
    ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("/bin/server"), 12), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    std::string command;
    SetLocalServerActivator([&](REFCLSID, const std::string& started, REFIID, void**) {
        command = started;
        return E_NOTIMPL;
    });
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object), E_NOTIMPL);
    EXPECT_EQ(command, "/bin/server");
    // The activator holds a reference to the local command, so it must be gone before this test
    // returns.
    SetLocalServerActivator(nullptr);

    ASSERT_EQ(UnregisterInprocServer(clsid, "Tulk.Missing"), S_OK);
    EXPECT_EQ(CLSIDFromProgID(u"Tulk.Missing", &read), CO_E_CLASSSTRING);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    RegistryReset();
}

} // namespace
