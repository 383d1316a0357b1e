#include "media/plugins/AppCallback.h"
#include "media/plugins/DataBag.h"
#include "media/plugins/FileSource.h"
#include "media/plugins/RgbaDestination.h"
#include "platform/com/WideText.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;

namespace {

struct HostObjects : ::testing::Test {
    ComPtr<IAppCallback> callback = ComPtr<IAppCallback>::Attach(new CAppCallback);

    ComPtr<IDataBag> NewBag(const char16_t* type = nullptr)
    {
        ComPtr<IDataBag> bag;
        EXPECT_EQ(callback->CreateDataBag(bag.Out()), S_OK);
        if (type)
            bag->SetType(type);
        return bag;
    }
};

TEST_F(HostObjects, BagEdgeCases)
{
    auto bag = NewBag(u"IMAGE.RGBA");
    auto untyped = NewBag(u"");
    ComPtr<IDataBag> child;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = 77;
    std::int32_t count = -1;
    struct Case {
        const char* what;
        HRESULT result;
        HRESULT expected;
    };
    const Case cases[] = {
        {"no REQUIRED child", bag->GetKeyBag(u"REQUIRED", 0, child.Out()), E_INVALIDARG},
        {"AddLong with an empty key", bag->AddLong(u"", 1), E_INVALIDARG},
        {"AddLong with a null key", bag->AddLong(nullptr, 1), E_POINTER},
        {"AddString with a null value", bag->AddString(u"K", nullptr), E_POINTER},
        {"AddBag of an untyped bag", bag->AddBag(untyped.Get()), E_INVALIDARG},
        {"RemoveKey of an absent key", bag->RemoveKey(u"ABSENT"), S_OK},
        {"GetKeyValue of an absent key", bag->GetKeyValue(u"ABSENT", 0, &value), S_OK},
        {"GetValueAt without values", bag->GetValueAt(0, &value), E_INVALIDARG},
        {"GetKeyValueCount of a null key", bag->GetKeyValueCount(nullptr, &count), E_POINTER},
        {"GetBagAt without bags", bag->GetBagAt(0, child.Out()), E_INVALIDARG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    // The absent key left the caller's value alone, and the count was cleared first.
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 77);
    EXPECT_EQ(count, 0);
}

TEST_F(HostObjects, BagOrdersKeysAndKeepsInsertionOrderWithinAKey)
{
    auto bag = NewBag(u"METADATA");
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
        ASSERT_EQ(bag->GetValueAt(i, &value), S_OK);
        seen.push_back(value.vt == VT_R8 ? value.dblVal : value.vt == VT_I4 ? value.lVal : -1);
    }
    EXPECT_EQ(seen, (std::vector<double>{1.5, 2.5, 1, 2, -1}));
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(value.bstrVal), u"text");
    (void)VariantClear(&value);
    // AddDouble2 stores what AddDouble stores.
    ASSERT_EQ(bag->GetKeyValue(u"a", 1, &value), S_OK);
    EXPECT_EQ(value.vt, VT_R8);
    EXPECT_EQ(bag->GetKeyValue(u"a", 2, &value), E_INVALIDARG);
}

TEST_F(HostObjects, DestinationSizesAndLimits)
{
    auto destination = ComPtr<CRgbaDestination>::Attach(new CRgbaDestination(callback.Get()));
    ASSERT_EQ(destination->Allocate(0, 0), S_OK);
    std::int32_t width = -1, height = -1, bpp = -1;
    ASSERT_EQ(GetRgbaImageSize(destination.Get(), &width, &height, &bpp), S_OK);
    EXPECT_EQ(std::tie(width, height, bpp), std::make_tuple(0, 0, 32));
    ULONG high = 0, used = 1;
    ASSERT_EQ(destination->GetSize(&high, &used), S_OK);
    EXPECT_EQ(used, 0u);

    // A write that would pass 256 MiB takes only what fits.
    ULONG size = static_cast<ULONG>(CRgbaDestination::kMaxBytes - 4);
    ASSERT_EQ(destination->SetSize(&high, &size), S_OK);
    const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ULONG wanted = sizeof bytes;
    ASSERT_EQ(destination->Write(bytes, &wanted), S_OK);
    EXPECT_EQ(wanted, 4u);
    EXPECT_EQ(destination->Used(), CRgbaDestination::kMaxBytes);
    wanted = 0;
    EXPECT_EQ(destination->Write(bytes, &wanted), E_INVALIDARG);

    // Sizes are computed in 64 bits: 40000 x 40000 x 4 does not wrap into a small block.
    EXPECT_EQ(destination->Allocate(40000, 40000), E_INVALIDARG);

    ASSERT_EQ(destination->Free(), S_OK);
    EXPECT_NE(GetRgbaImageSize(destination.Get(), &width, &height, &bpp), S_OK);
    VARIANT_BOOL allocated = VARIANT_TRUE;
    EXPECT_EQ(destination->IsAllocated(&allocated), E_FAIL);
    EXPECT_EQ(allocated, VARIANT_FALSE);
}

TEST_F(HostObjects, FileSourceReadsAndDescribes)
{
    tulk::test::TempHome home(false);
    const auto path = home.path() / "data é.bin";
    std::ofstream(path, std::ios::binary) << "0123456789";
    std::u16string widePath;
    ASSERT_TRUE(Utf8ToUtf16(path.string(), widePath));

    auto source = ComPtr<CFileSource>::Attach(new CFileSource(callback.Get()));
    EXPECT_EQ(source->Open(u"/no/such/file"), E_FAIL);
    ASSERT_EQ(source->Open(widePath.c_str()), S_OK);

    ComPtr<IDataBag> description, required;
    ASSERT_EQ(source->GetDescription(description.Out()), S_OK);
    ASSERT_EQ(description->GetKeyBag(u"REQUIRED", 0, required.Out()), S_OK);
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(required->GetKeyValue(u"DATASIZELO", 0, &value), S_OK);
    EXPECT_EQ(value.lVal, 10);

    std::uint8_t buffer[16];
    ULONG bytes = 0;
    EXPECT_EQ(source->Read(buffer, &bytes), E_INVALIDARG);
    bytes = sizeof buffer;
    ASSERT_EQ(source->Read(buffer, &bytes), S_OK);
    EXPECT_EQ(bytes, 10u);
    bytes = sizeof buffer;
    ASSERT_EQ(source->Read(buffer, &bytes), S_OK);
    EXPECT_EQ(bytes, 0u); // the end of the file

    ASSERT_EQ(source->Close(), S_OK);
    EXPECT_EQ(source->Close(), E_FAIL);
    std::int32_t bagCount = -1;
    ASSERT_EQ(description->GetBagCount(&bagCount), S_OK);
    EXPECT_EQ(bagCount, 0);
}

} // namespace
