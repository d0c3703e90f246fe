/*
 * Exercises the collection that keeps property pages in insertion order: Add, Count, Item, a
 * snapshot enumerator and Clear, directly and by name. FakePage::Make(true) gives a page that
 * answers IDispatch and Make(false) one that does not, as the enumeration test shows. RefCount
 * reads a page's current reference count, so the collection's ownership can be checked.
 */
#include "TestDoubles.h"

using PluginPagesTest = VelostraLibTest;

TEST_F(PluginPagesTest, KeepsPagesInOrderWithOneReferenceEach) {
    ComPtr<IPluginPages> pages = Create<IPluginPages>(CLSID_PluginPages);
    ASSERT_TRUE(pages);
    ComPtr<IPropertyPage> first = FakePage::Make(false), second = FakePage::Make(true);
    const ULONG before = RefCount(first.Get());
    ASSERT_EQ(S_OK, pages->Add(first.Get()));
    // A null page is stored as an element too, which makes Count 3.
    ASSERT_EQ(S_OK, pages->Add(nullptr));
    ASSERT_EQ(S_OK, pages->Add(second.Get()));
    // The collection takes one reference per stored page.
    EXPECT_EQ(before + 1, RefCount(first.Get()));

    long count = 0;
    ASSERT_EQ(S_OK, pages->get_Count(&count));
    EXPECT_EQ(3, count);
    ComPtr<IPropertyPage> item;
    ASSERT_EQ(S_OK, pages->get_Item(0, &item));
    EXPECT_EQ(first.Get(), item.Get());
    // Two above the start: the collection's reference and the one item holds.
    EXPECT_EQ(before + 2, RefCount(first.Get())) << "Item hands out a new reference";
    // Passing &item releases the earlier reference first, so the count drops back to before + 1.
    ASSERT_EQ(S_OK, pages->get_Item(1, &item));
    EXPECT_EQ(nullptr, item.Get()) << "a null page stays a null element";
    ASSERT_EQ(S_OK, pages->get_Item(2, &item));
    EXPECT_EQ(second.Get(), item.Get());
    item.Reset();

    ASSERT_EQ(S_OK, pages->Clear());
    ASSERT_EQ(S_OK, pages->get_Count(&count));
    EXPECT_EQ(0, count);
    // Clear gives up the collection's reference as well.
    EXPECT_EQ(before, RefCount(first.Get()));
}

TEST_F(PluginPagesTest, IndexOutsideTheListGivesNoPage) {
    ComPtr<IPluginPages> pages = Create<IPluginPages>(CLSID_PluginPages);
    ComPtr<IPropertyPage> page = FakePage::Make(false);
    ASSERT_EQ(S_OK, pages->Add(page.Get()));
    for (long index : {-1L, 1L, 1000L}) {
        // Preset to a real page to show Item overwrites it with null; index 1 equals the count,
        // just past the end.
        IPropertyPage* item = page.Get();
        EXPECT_EQ(S_OK, pages->get_Item(index, &item)) << index;
        EXPECT_EQ(nullptr, item) << index;
    }
}

TEST_F(PluginPagesTest, EnumeratesDispatchOfEachPageOrEmpty) {
    ComPtr<IPluginPages> pages = Create<IPluginPages>(CLSID_PluginPages);
    ComPtr<IPropertyPage> plain = FakePage::Make(false), dispatching = FakePage::Make(true);
    ASSERT_EQ(S_OK, pages->Add(plain.Get()));
    ASSERT_EQ(S_OK, pages->Add(dispatching.Get()));
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, pages->get__NewEnum(&unknown));
    ComPtr<IEnumVARIANT> enumerator;
    ASSERT_HRESULT_SUCCEEDED(unknown.As(&enumerator));
    // Made before Clear, the enumerator still yields both pages.
    ASSERT_EQ(S_OK, pages->Clear());  // a snapshot: the enumerator still has both

    Variant elements[2];
    ULONG fetched = 0;
    ASSERT_EQ(S_OK, enumerator->Next(2, &elements[0].v, &fetched));
    EXPECT_EQ(2u, fetched);
    // The page without IDispatch becomes VT_EMPTY instead of being skipped, so fetched stays 2.
    EXPECT_EQ(VT_EMPTY, elements[0].v.vt);
    ASSERT_EQ(VT_DISPATCH, elements[1].v.vt);
    ComPtr<IPropertyPage> back;
    ASSERT_HRESULT_SUCCEEDED(elements[1].v.pdispVal->QueryInterface(IID_PPV_ARGS(&back)));
    EXPECT_EQ(dispatching.Get(), back.Get());
}

TEST_F(PluginPagesTest, LateBoundCountAndItem) {
    ComPtr<IPluginPages> pages = Create<IPluginPages>(CLSID_PluginPages);
    ComPtr<IPropertyPage> page = FakePage::Make(true);
    ComPtr<IDispatch> dispatch;
    ASSERT_HRESULT_SUCCEEDED(pages.As(&dispatch));
    // Passed as VT_UNKNOWN; Add takes the page from it.
    Variant argument(static_cast<IUnknown*>(page.Get())), count, item;
    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"Add", DISPATCH_METHOD, {&argument.v}, nullptr));
    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"Count", DISPATCH_PROPERTYGET, {}, &count.v));
    EXPECT_EQ(1, count.v.lVal);
    Variant index(0L);
    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"Item", DISPATCH_PROPERTYGET, {&index.v}, &item.v));
    // Item by name returns the page as VT_UNKNOWN, not VT_DISPATCH.
    ASSERT_EQ(VT_UNKNOWN, item.v.vt);
    ComPtr<IPropertyPage> back;
    ASSERT_HRESULT_SUCCEEDED(item.v.punkVal->QueryInterface(IID_PPV_ARGS(&back)));
    EXPECT_EQ(page.Get(), back.Get());
}
