/*
 * Exercises the plug-in host's COM-style objects through their interfaces: the data bags, the file
 * source and the RGBA destination. One test fixes the order in which a bag lists its values. The
 * other runs a table of edge cases from top to bottom, where a row pairs a call and its expected
 * code with an optional look at the state left behind. The rows share the source, the destinations
 * and the out variables, so their order is part of the test.
 */
#include "media/plugins/AppCallback.h"
#include "media/plugins/DataBag.h"
#include "media/plugins/FileSource.h"
#include "media/plugins/RgbaDestination.h"
#include "platform/com/WideText.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace platform;

namespace {

// GoogleTest builds a new fixture for each test, so bags and the callback do not carry over from
// one to the next.
struct HostObjects : ::testing::Test {
    ComPtr<IAppCallback> callback = ComPtr<IAppCallback>::Attach(new CAppCallback);

    // Without a type SetType is not called at all. The creation is checked with EXPECT because
    // ASSERT returns without a value, which does not compile in a function that returns a bag.
    ComPtr<IDataBag> NewBag(const char16_t* type = nullptr)
    {
        ComPtr<IDataBag> bag;
        EXPECT_EQ(callback->CreateDataBag(bag.Out()), S_OK);
        if (type)
            bag->SetType(type);
        return bag;
    }
};

TEST_F(HostObjects, BagOrdersKeysAndKeepsInsertionOrderWithinAKey)
{
    auto bag = NewBag(u"METADATA");
    // Added in the order b, B, a, a, c, so that neither plain insertion order nor a plain byte
    // order, which puts B first, could pass.
    ASSERT_EQ(bag->AddLong(u"b", 1), S_OK);
    ASSERT_EQ(bag->AddLong(u"B", 2), S_OK);
    ASSERT_EQ(bag->AddDouble(u"a", 1.5), S_OK);
    ASSERT_EQ(bag->AddDouble2(u"a", 2.5), S_OK);
    ASSERT_EQ(bag->AddString(u"c", u"text"), S_OK);
    std::int32_t count = 0;
    ASSERT_EQ(bag->GetValueCount(&count), S_OK);
    ASSERT_EQ(count, 5);
    // Keys ignore case first, lower case first on a tie: a, b, B, c.
    VARIANT value;
    VariantInit(&value);
    std::vector<double> seen;
    for (std::int32_t i = 0; i < count; ++i) {
        // One VARIANT serves all the rounds: the first four values are numbers, which own no
        // memory, and the string comes last.
        ASSERT_EQ(bag->GetValueAt(i, &value), S_OK);
        // -1 marks a value that is neither a double nor a long; here that is the string under c.
        seen.push_back(value.vt == VT_R8 ? value.dblVal : value.vt == VT_I4 ? value.lVal : -1);
    }
    EXPECT_EQ(seen, (std::vector<double>{1.5, 2.5, 1, 2, -1}));
    // The loop leaves the value of index 4 behind, the string, and it must be read before
    // VariantClear releases it.
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(value.bstrVal), u"text");
    (void)VariantClear(&value);
    // AddDouble2 stores what AddDouble stores.
    ASSERT_EQ(bag->GetKeyValue(u"a", 1, &value), S_OK);
    EXPECT_EQ(value.vt, VT_R8);
    // The index counts within the key: a holds 1.5 at 0 and 2.5 at 1, so 2 is past its end. A key
    // that is absent altogether answers S_OK instead, as the edge cases show.
    EXPECT_EQ(bag->GetKeyValue(u"a", 2, &value), E_INVALIDARG);
}

// The edge cases of the host objects, one row each; a row's call answers the
// expected code and leaves what its check looks at.
TEST_F(HostObjects, EdgeCases)
{
    tulk::test::TempHome folder(false);
    // The name has a space and a letter outside ASCII, so opening it depends on a correct
    // conversion from UTF-16.
    const auto path = folder.path() / "data \u00e9.bin";
    // The temporary stream closes at the end of this statement, so the ten bytes are in the file
    // before the source opens it.
    std::ofstream(path, std::ios::binary) << "0123456789";
    std::u16string widePath;
    ASSERT_TRUE(Utf8ToUtf16(path.string(), widePath));

    auto bag = NewBag(u"IMAGE.RGBA");
    auto untyped = NewBag(u"");
    auto source = ComPtr<CFileSource>::Attach(new CFileSource(callback.Get()));
    // Three destinations keep the rows apart: one stays at 0 x 0, one is freed, and one is filled
    // to its limit.
    auto empty = ComPtr<CRgbaDestination>::Attach(new CRgbaDestination(callback.Get()));
    auto freed = ComPtr<CRgbaDestination>::Attach(new CRgbaDestination(callback.Get()));
    auto full = ComPtr<CRgbaDestination>::Attach(new CRgbaDestination(callback.Get()));
    ComPtr<IDataBag> child;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    // A marker: the lookup of an absent key succeeds, so only an untouched 77 shows that nothing
    // was written.
    value.lVal = 77;
    std::uint8_t buffer[16] = {};
    const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ULONG count = 0, high = 0;
    // The sizes start at -1 so that a reported 0 x 0 is told apart from no report at all.
    std::int32_t width = -1, height = -1, bpp = -1;

    // A row without a check has only its code compared.
    struct Row {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
        std::function<bool()> check;
    };
    // The lambdas capture by reference and run in the loop below, so they see what earlier rows
    // left, not the values at this point.
    const Row rows[] = {
        {"a bag without a REQUIRED child", [&] { return bag->GetKeyBag(u"REQUIRED", 0, child.Out()); }, E_INVALIDARG,
         [&] { return !child; }},
        {"GetKeyValue of an absent key leaves the value", [&] { return bag->GetKeyValue(u"ABSENT", 0, &value); }, S_OK,
         [&] { return value.vt == VT_I4 && value.lVal == 77; }},
        {"AddLong with an empty key", [&] { return bag->AddLong(u"", 1); }, E_INVALIDARG, nullptr},
        {"AddLong with a null key", [&] { return bag->AddLong(nullptr, 1); }, E_POINTER, nullptr},
        {"AddBag of a bag with an empty type", [&] { return bag->AddBag(untyped.Get()); }, E_INVALIDARG, nullptr},
        {"RemoveKey of an absent key", [&] { return bag->RemoveKey(u"ABSENT"); }, S_OK, nullptr},
        {"GetValueAt without values", [&] { return bag->GetValueAt(0, &value); }, E_INVALIDARG, nullptr},
        {"a 0 x 0 destination", [&] { return empty->Allocate(0, 0); }, S_OK,
         [&] {
             // The buffer must exist even for an empty picture; the sizes are compared only after
             // GetRgbaImageSize has succeeded.
             return empty->Buffer() && empty->Used() == 0
                 && GetRgbaImageSize(empty.Get(), &width, &height, &bpp) == S_OK && width == 0 && height == 0
                 && bpp == 32;
         }},
        {"sizes are 64-bit: 40000 x 40000 x 4 is refused", [&] { return full->Allocate(40000, 40000); },
         E_INVALIDARG, nullptr},
        {"a write past 256 MiB takes what fits",
         [&] {
             // Leaves room for 4 bytes: of the 8 offered next, 4 are taken and the write still
             // answers S_OK.
             count = static_cast<ULONG>(CRgbaDestination::kMaxBytes - 4);
             // A failed preparation answers E_FAIL, so it cannot pass for the expected S_OK.
             if (full->Allocate(0, 0) != S_OK || full->SetSize(&high, &count) != S_OK)
                 return E_FAIL;
             // The count goes in as the bytes offered and comes back as the bytes taken, so it is
             // set again after serving as the size.
             count = sizeof bytes;
             return full->Write(bytes, &count);
         },
         S_OK, [&] { return count == 4 && full->Used() == CRgbaDestination::kMaxBytes; }},
        {"a write of 0 bytes", [&] { count = 0; return full->Write(bytes, &count); }, E_INVALIDARG, nullptr},
        {"after Free there is no REQUIRED size",
         [&] { return freed->Allocate(2, 2) == S_OK ? freed->Free() : E_FAIL; }, S_OK,
         [&] { return GetRgbaImageSize(freed.Get(), &width, &height, &bpp) != S_OK; }},
        {"opening a missing file", [&] { return source->Open(u"/no/such/file"); }, E_FAIL, nullptr},
        {"opening a UTF-8 path", [&] { return source->Open(widePath.c_str()); }, S_OK,
         [&] {
             ComPtr<IDataBag> description, required;
             VARIANT size;
             VariantInit(&size);
             // The file's size lies in the REQUIRED child of the description, as a long: 10 for
             // the ten digits written above.
             return source->GetDescription(description.Out()) == S_OK
                 && description->GetKeyBag(u"REQUIRED", 0, required.Out()) == S_OK
                 && required->GetKeyValue(u"DATASIZELO", 0, &size) == S_OK && size.vt == VT_I4 && size.lVal == 10;
         }},
        {"a read of 0 bytes", [&] { count = 0; return source->Read(buffer, &count); }, E_INVALIDARG, nullptr},
        {"a read of the whole file", [&] { count = sizeof buffer; return source->Read(buffer, &count); }, S_OK,
         [&] { return count == 10; }},
        {"a read at the end of the file", [&] { count = sizeof buffer; return source->Read(buffer, &count); }, S_OK,
         [&] { return count == 0; }},
        {"closing", [&] { return source->Close(); }, S_OK, nullptr},
        {"closing again", [&] { return source->Close(); }, E_FAIL, nullptr},
    };
    // The source's rows need this order: the first read takes all 10 bytes, the second finds 0
    // left, and the second close fails because the first one succeeded.
    for (const Row& row : rows) {
        // EXPECT lets the remaining rows run after a failure, and the row's text says which one it
        // was.
        EXPECT_EQ(row.call(), row.expected) << row.what;
        if (row.check) {
            EXPECT_TRUE(row.check()) << row.what;
        }
    }
}

} // namespace
