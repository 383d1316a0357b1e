/*
 * These tests drive a table of bindings that carries values between an option store and dialog
 * controls, checks them and tells whether they changed. A test fills the store and the fake
 * controls, calls Bind to build and attach the engine, and then loads, validates, compares or
 * saves. In most calls a control id of 0 means the whole table and another id just that control.
 * The fake page collects messages and hook calls, so the tests can see both what the engine showed
 * and what it asked the page. Controls must be in the map before Bind, since it attaches only
 * those it finds there.
 */
#include "core/settings/LiveOption.h"
#include "ui/account/options/IOptionControl.h"
#include "ui/account/options/IOptionPage.h"
#include "ui/account/options/OptionBindings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using B = OptionBinding;

// A control of every kind at once; each binding uses the part of its kind.
struct FakeControl : IOptionControl {
    std::string text;
    bool checked = false;
    std::vector<std::uint32_t> items;
    // -1 means no selection, so a load that selects nothing can be told from one that selects the
    // first item.
    int selected = -1;
    std::vector<bool> buttons;
    OptionDateBytes date{};
    int focused = 0;

    std::string GetText() const override { return text; }
    void SetText(const std::string& value) override { text = value; }
    bool IsChecked() const override { return checked; }
    void SetChecked(bool value) override { checked = value; }
    int GetItemCount() const override { return static_cast<int>(items.size()); }
    // at() throws on a bad index, here and in the button methods, so a step past the end fails the
    // test instead of reading stray memory.
    std::uint32_t GetItemData(int index) const override { return items.at(static_cast<std::size_t>(index)); }
    int GetCurSel() const override { return selected; }
    void SetCurSel(int index) override { selected = index; }
    int GetButtonCount() const override { return static_cast<int>(buttons.size()); }
    bool IsButtonChecked(int index) const override { return buttons.at(static_cast<std::size_t>(index)); }
    void SetButtonChecked(int index, bool value) override { buttons.at(static_cast<std::size_t>(index)) = value; }
    OptionDateBytes GetDate() const override { return date; }
    void SetDate(const OptionDateBytes& value) override { date = value; }
    void SetFocus() override { ++focused; }
};

struct FakePage : IOptionPage {
    std::vector<std::string> messages;
    std::map<int, int> customResults; // by control id: what every hook answers
    std::vector<std::pair<char, int>> calls;

    // Logs the hook's letter with the control id and gives the preset answer, or 0 if there is
    // none. For validation 0 means valid; for loading and saving, an answer made by AsKind hands
    // the work back to the engine.
    int Answer(char hook, int id)
    {
        calls.emplace_back(hook, id);
        const auto found = customResults.find(id);
        return found != customResults.end() ? found->second : 0;
    }
    int SaveCustomControl(int id, const char*) override { return Answer('s', id); }
    int LoadCustomControl(int id, const char*) override { return Answer('l', id); }
    int ValidateCustomControl(int id, const char*) override { return Answer('v', id); }
    void ShowOptionMessage(const std::string& text) override { messages.push_back(text); }
};

OptionDateBytes Date(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t milliseconds = 0)
{
    // Eight 16-bit fields make the sixteen bytes that the tests store as a date. The field between
    // month and day and the hours, minutes and seconds stay 0, so two dates can differ in their
    // milliseconds alone.
    const std::uint16_t fields[8] = {year, month, 0, day, 0, 0, 0, milliseconds};
    OptionDateBytes bytes{};
    std::memcpy(bytes.data(), fields, bytes.size());
    return bytes;
}

class OptionBindingsTest : public ::testing::Test {
protected:
    OptionBindingsTest()
    {
        // One option for each kind of control. The name Missing is left out on purpose, for the
        // test of unknown options.
        options.RegisterString("Name", "Profile", "", false);
        options.RegisterDWORD("Port", "Network", 0, false);
        options.RegisterDWORD("Flag", "Application", 0, false);
        options.RegisterDWORD("Size", "Images", 0, false);
        options.RegisterDWORD("Choice", "Profile", 0, false);
        options.Register("Birthday", "Profile", CLiveOption::OPTION_BINARY, 0);
    }

    // Binds the table, every control from `controls` by id.
    COptionBindings& Bind(std::vector<OptionBinding> rows)
    {
        table = std::move(rows);
        // The engine gets a pointer without a count, so an empty row has to end the table. The
        // table is a member because the engine keeps working on it after Bind returns.
        table.push_back({});
        bindings = std::make_unique<COptionBindings>(table.data(), page, options);
        // The lookup uses find, so a missing control yields null instead of being created. Map
        // elements keep their address when others are inserted, but clearing the map ends them, so
        // a new Bind must follow.
        attached = bindings->Attach([this](int id) -> IOptionControl* {
            const auto found = controls.find(id);
            return found != controls.end() ? &found->second : nullptr;
        });
        return *bindings;
    }

    std::uint32_t Number(const char* name)
    {
        // A value no test expects, so a failed read cannot look like a stored number.
        std::uint32_t value = 0xDEAD;
        EXPECT_TRUE(options.GetDWORD(name, value));
        return value;
    }

    CLiveOption options;
    FakePage page;
    std::map<int, FakeControl> controls;
    std::vector<OptionBinding> table;
    // Declared after the options, page, controls and table it refers to, so it is destroyed before
    // them.
    std::unique_ptr<COptionBindings> bindings;
    bool attached = false;
};

TEST_F(OptionBindingsTest, RangeAndLengthChecksShowTheirMessagesAndFocusTheControl)
{
    struct Case {
        const char* name;
        // The last two numbers of a binding are the lowest and highest value of a range. For a
        // length check the first of them is the longest length and the other is unused.
        OptionBinding binding;
        std::string text;
        bool valid;
        std::string message;
    };
    // Both ends of a range are valid. "abc" reads as 0 and so falls below 1. The longest text is
    // four characters in six bytes, as each accented letter takes two, so the length counts
    // characters and not bytes. The display-only row holds 0 against bounds of 1 and 2 and still
    // passes, and a range does nothing on a check box.
    const Case cases[] = {
        {"zero below 1..65000", {"Port", B::kEdit, 10, -1, B::kRange, 1, 65000}, "0", false,
         "This field must be in the range of 1 to 65000."},
        {"lowest of the range", {"Port", B::kEdit, 10, -1, B::kRange, 1, 65000}, "1", true, ""},
        {"highest of the range", {"Port", B::kEdit, 10, -1, B::kRange, 1, 65000}, "65000", true, ""},
        {"above the range", {"Port", B::kEdit, 10, -1, B::kRange, 1, 120}, "121", false,
         "This field must be in the range of 1 to 120."},
        {"not a number reads as 0", {"Port", B::kEdit, 10, -1, B::kRange, 1, 120}, "abc", false,
         "This field must be in the range of 1 to 120."},
        {"text at its longest", {"Name", B::kEdit, 10, -1, B::kMaxLength, 4, 0}, "\xC3\xA9t\xC3\xA9s", true, ""},
        {"text one too long", {"Name", B::kEdit, 10, -1, B::kMaxLength, 4, 0}, "abcde", false,
         "The maximum length of this field is 4."},
        {"display only is never checked", {"Port", B::kEdit, 10, -1, B::kDisplayOnly, 1, 2}, "0", true, ""},
        {"a range on a check box is not checked", {"Flag", B::kCheck, 10, -1, B::kRange, 1, 2}, "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.messages.clear();
        // A new control for each case sets the focus count back to 0.
        controls[10] = FakeControl{};
        controls[10].text = c.text;
        COptionBindings& engine = Bind({c.binding});
        EXPECT_EQ(engine.ValidateControls(false, 0), c.valid);
        EXPECT_TRUE(page.messages.empty()) << "no message unless asked";
        EXPECT_EQ(engine.ValidateControls(true, 10), c.valid);
        EXPECT_EQ(page.messages, c.valid ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        // The count covers both calls above, so an invalid value moves the focus once and not
        // twice.
        EXPECT_EQ(controls[10].focused, c.valid ? 0 : 1);
    }
}

TEST_F(OptionBindingsTest, ValidationStopsAtTheFirstInvalidBindingAndAsksThePageForItsOwn)
{
    controls[1].text = "999";
    controls[2].text = "0";
    controls[3].text = "x";
    page.customResults[3] = 1;
    // Table order decides, not the ids: the page's check on control 3 comes first, then control 1
    // with a valid 999, then control 2 with an invalid 0.
    COptionBindings& engine = Bind({{"Name", B::kEdit, 3, -1, B::kPageCheck, 0, 0},
                                    {"Port", B::kEdit, 1, -1, B::kRange, 1, 65000},
                                    {"Port", B::kEdit, 2, -1, B::kRange, 1, 65000}});
    // The page answers 1, which means invalid, and the engine stops there. Control 2 is never
    // reached, so its range message does not appear.
    EXPECT_FALSE(engine.ValidateControls(true, 0));
    EXPECT_TRUE(page.messages.empty()) << "the page's own check shows its own message";
    // Now the page's check passes and validation runs on to control 2, which shows the only
    // message and takes the focus.
    page.customResults[3] = 0;
    EXPECT_FALSE(engine.ValidateControls(true, 0));
    EXPECT_EQ(page.messages.size(), 1U);
    EXPECT_EQ(controls[2].focused, 1);
    EXPECT_TRUE(engine.ValidateControls(true, 1)) << "only the named control";
}

TEST_F(OptionBindingsTest, LoadsAndSavesEveryKindThroughTheOptionStore)
{
    options.SetString("Name", "Ann", true);
    options.SetDWORD("Port", 4321, true);
    options.SetDWORD("Flag", 1, true);
    options.SetDWORD("Size", 2, true);
    options.SetDWORD("Choice", 1, true);
    // The 250 milliseconds show that all sixteen bytes come through the load, not just the day.
    const OptionDateBytes birthday = Date(1990, 5, 17, 250);
    options.SetBinary("Birthday", birthday.data(), 16, true);
    controls[1] = {};
    controls[2] = {};
    controls[3] = {};
    controls[4].items = {0, 1, 2};
    // Buttons 0 and 2 start ticked while the stored index is 1, to show which buttons a load
    // clears.
    controls[5].buttons = {true, false, true};
    controls[6] = {};
    COptionBindings& engine = Bind({{"Name", B::kEdit, 1}, {"Port", B::kEdit, 2}, {"Flag", B::kCheck, 3},
                                    {"Size", B::kList, 4}, {"Choice", B::kRadio, 5}, {"Birthday", B::kDate, 6}});
    ASSERT_TRUE(attached);
    EXPECT_TRUE(engine.LoadControls(0));
    EXPECT_EQ(controls[1].text, "Ann");
    EXPECT_EQ(controls[2].text, "4321");
    EXPECT_TRUE(controls[3].checked);
    EXPECT_EQ(controls[4].selected, 2);
    EXPECT_EQ(controls[5].buttons, (std::vector<bool>{true, true, false}))
        << "buttons after the first are cleared; the first is left as it was";
    EXPECT_EQ(controls[6].date, birthday);
    // This holds for the radio group too, although buttons 0 and 1 are both ticked after the load:
    // the button at the stored index counts.
    for (int id = 1; id <= 6; ++id)
        EXPECT_FALSE(engine.IsControlChanged(id, true)) << id;

    controls[1].text = "Bea";
    controls[2].text = "80x";
    controls[3].checked = false;
    controls[4].selected = 0;
    controls[5].buttons = {false, false, true};
    // The new date has 0 milliseconds, so the old 250 must be overwritten as well.
    controls[6].date = Date(2001, 2, 3);
    engine.SaveControls(0);
    std::string name;
    EXPECT_TRUE(options.GetStdString("Name", name));
    EXPECT_EQ(name, "Bea");
    EXPECT_EQ(Number("Port"), 80U) << "a number edit stores atol of its text";
    EXPECT_EQ(Number("Flag"), 0U);
    EXPECT_EQ(Number("Size"), 0U);
    EXPECT_EQ(Number("Choice"), 2U);
    OptionDateBytes stored{};
    EXPECT_TRUE(options.GetBinary("Birthday", stored.data(), 16));
    EXPECT_EQ(stored, Date(2001, 2, 3));

    controls[5].buttons = {false, false, false};
    // Only control 5 is saved this time. With three buttons the stored value becomes 3, an index
    // that no button has.
    engine.SaveControls(5);
    EXPECT_EQ(Number("Choice"), 3U) << "no button ticked stores the size of the group";
}

TEST_F(OptionBindingsTest, AListValueNoItemCarriesShowsTheFirstItemFailsAndSavesItsValue)
{
    options.SetDWORD("Size", 9, true);
    // The item data differ from the positions, so a mix-up of the two would show. No item carries
    // the stored 9.
    controls[4].items = {3, 0, 1};
    COptionBindings& engine = Bind({{"Size", B::kList, 4}});
    EXPECT_FALSE(engine.LoadControls(0));
    EXPECT_EQ(controls[4].selected, 0);
    EXPECT_FALSE(engine.IsControlChanged(4, true)) << "a stored value without an item counts as unchanged";
    engine.SaveControls(0);
    // Position 0 is selected and its data is 3, so 3 is stored and not 0. The save replaces the 9
    // although the control was reported as unchanged.
    EXPECT_EQ(Number("Size"), 3U);
}

TEST_F(OptionBindingsTest, DisplayOnlyBindingsLoadButAreNeverCheckedOrSaved)
{
    options.SetDWORD("Port", 5, true);
    controls[2] = {};
    // Both the stored 5 and the later 77 lie outside 10 to 20, so a check of the bounds would
    // fail. The display-only binding passes validation and the save leaves the 5 in place.
    COptionBindings& engine = Bind({{"Port", B::kEdit, 2, -1, B::kDisplayOnly, 10, 20}});
    EXPECT_TRUE(engine.LoadControls(0));
    EXPECT_EQ(controls[2].text, "5");
    controls[2].text = "77";
    EXPECT_TRUE(engine.ValidateControls(true, 0));
    engine.SaveControls(0);
    EXPECT_EQ(Number("Port"), 5U);
}

TEST_F(OptionBindingsTest, ControlChangedComparesEachKindWithItsStoredValue)
{
    struct Case {
        const char* name;
        OptionBinding binding;
        // store sets the option and show sets the control; the engine then compares the two
        // without a load in between.
        std::function<void()> store;
        std::function<void(FakeControl&)> show;
        bool caseSensitive;
        bool changed;
    };
    // A ticked box counts as 1, so a stored 2 differs from it. A number edit is compared as text,
    // so "012" differs from "12" although both are twelve. A stored radio index of 5 in a group of
    // two counts as changed and must not be used to reach for a button.
    const Case cases[] = {
        {"2 against a ticked box", {"Flag", B::kCheck, 9}, [this] { options.SetDWORD("Flag", 2, true); },
         [](FakeControl& c) { c.checked = true; }, true, true},
        {"1 against a ticked box", {"Flag", B::kCheck, 9}, [this] { options.SetDWORD("Flag", 1, true); },
         [](FakeControl& c) { c.checked = true; }, true, false},
        {"text differing in case, sensitive", {"Name", B::kEdit, 9},
         [this] { options.SetString("Name", "Ann", true); }, [](FakeControl& c) { c.text = "ANN"; }, true, true},
        {"text differing in case, insensitive", {"Name", B::kEdit, 9},
         [this] { options.SetString("Name", "Ann", true); }, [](FakeControl& c) { c.text = "ANN"; }, false, false},
        {"number shown as its text", {"Port", B::kEdit, 9}, [this] { options.SetDWORD("Port", 12, true); },
         [](FakeControl& c) { c.text = "012"; }, true, true},
        {"radio index beyond the group", {"Choice", B::kRadio, 9}, [this] { options.SetDWORD("Choice", 5, true); },
         [](FakeControl& c) { c.buttons = {true, false}; }, true, true},
        {"radio at the stored index", {"Choice", B::kRadio, 9}, [this] { options.SetDWORD("Choice", 1, true); },
         [](FakeControl& c) { c.buttons = {false, true}; }, true, false},
        {"list on another item", {"Size", B::kList, 9}, [this] { options.SetDWORD("Size", 1, true); },
         [](FakeControl& c) {
             c.items = {0, 1};
             // Position 0 carries the data 0, while the store holds 1.
             c.selected = 0;
         },
         true, true},
        {"date differing in its milliseconds only", {"Birthday", B::kDate, 9},
         [this] {
             const OptionDateBytes stored = Date(1990, 5, 17, 1);
             options.SetBinary("Birthday", stored.data(), 16, true);
         },
         [](FakeControl& c) { c.date = Date(1990, 5, 17); }, true, true},
        {"no binding with the id", {"Flag", B::kCheck, 8}, [this] { options.SetDWORD("Flag", 2, true); },
         [](FakeControl& c) { c.checked = true; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing ends the controls that the previous engine was attached to, so Bind has to
        // replace that engine before the next comparison.
        controls.clear();
        controls[8] = {};
        controls[9] = {};
        c.store();
        c.show(controls[9]);
        COptionBindings& engine = Bind({c.binding});
        // The case bound to control 8 asks about control 9, which exists and is ticked but has no
        // binding. The answer must be unchanged, even though the stored 2 would differ from a
        // ticked box.
        const int id = c.binding.controlId == 8 ? 9 : c.binding.controlId;
        EXPECT_EQ(engine.IsControlChanged(id, c.caseSensitive), c.changed);
    }
}

TEST_F(OptionBindingsTest, OptionsTheStoreDoesNotKnowLoadAsZeroOrEmptyAndAreNotSaved)
{
    // The old text shows that a load really overwrites the control: with nothing for the
    // unregistered option and with 0 for the registered one that was never set.
    controls[1].text = "x";
    controls[2].text = "x";
    COptionBindings& engine = Bind({{"Missing", B::kEdit, 1}, {"Port", B::kEdit, 2}});
    EXPECT_TRUE(engine.LoadControls(0));
    EXPECT_EQ(controls[1].text, "");
    EXPECT_EQ(controls[2].text, "0");
    controls[1].text = "5";
    // Saving must not register an unknown name as a side effect.
    engine.SaveControls(0);
    EXPECT_FALSE(options.IsRegistered("Missing"));
}

TEST_F(OptionBindingsTest, CustomBindingsGoThroughThePageOrAsTheKindItNames)
{
    options.SetDWORD("Flag", 1, true);
    controls[7] = {};
    controls[8] = {};
    // This answer tells the engine to treat control 7 as a check box. The 5 for control 8 is
    // neither 0 nor such an answer and makes the load fail.
    page.customResults[7] = IOptionPage::AsKind(B::kCheck);
    page.customResults[8] = 5;
    COptionBindings& engine = Bind({{"Flag", B::kCustom, 7}, {"Port", B::kCustom, 8}});
    EXPECT_FALSE(engine.LoadControls(0)) << "a custom load answering neither 0 nor a kind fails";
    EXPECT_TRUE(controls[7].checked) << "loaded as a check box";
    controls[7].checked = false;
    // The save asks the page again and gets the same kind for control 7, so the cleared box is
    // stored as 0.
    engine.SaveControls(0);
    EXPECT_EQ(Number("Flag"), 0U);
    EXPECT_TRUE(engine.ValidateControls(false, 0)) << "without a check kind nothing is checked";
    // There is no 'v' entry: a custom binding calls the page's validation hook only if its check
    // kind asks for it.
    EXPECT_EQ(page.calls, (std::vector<std::pair<char, int>>{{'l', 7}, {'l', 8}, {'s', 7}, {'s', 8}}));
}

TEST_F(OptionBindingsTest, AMissingControlIsReportedAndItsBindingSkipped)
{
    // Control 2 is left out of the map, so attaching finds no control for the second binding.
    controls[1] = {};
    options.SetDWORD("Port", 3, true);
    COptionBindings& engine = Bind({{"Port", B::kEdit, 1}, {"Port", B::kEdit, 2, -1, B::kRange, 5, 6}});
    // Attach reports the gap, but the engine stays usable for the controls it did find.
    EXPECT_FALSE(attached);
    EXPECT_TRUE(engine.LoadControls(0));
    EXPECT_EQ(controls[1].text, "3");
    // The stored 3 lies outside 5 to 6, so this passes only because the binding without a control
    // is skipped.
    EXPECT_TRUE(engine.ValidateControls(true, 0));
}

} // namespace
