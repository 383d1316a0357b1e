/*
 * Moves values between an options page's controls and the option store, driven by the page's
 * binding table. The constructor copies the rows; Attach must run next, because it fills in each
 * row's control and value type, and until then loading, saving and checking pass over every row.
 * Those three walk the rows in table order up to the closing one. Rows of kind kCustom go to the
 * page's hooks, which may hand a row back for loading or saving as another kind. Saving checks
 * nothing itself, so a caller that wants checked values validates first.
 */
#include "ui/account/options/OptionBindings.h"

#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "ui/account/options/IOptionControl.h"
#include "ui/account/options/IOptionPage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// Texts are read and stored up to this many characters.
constexpr std::size_t kMaxText = 2000;

// True for the second and later bytes of a UTF-8 character, which have the bit pattern 10xxxxxx.
bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts only the bytes that start a character, so an "é" stored as C3 A9 counts once.
std::size_t CharacterCount(const std::string& text)
{
    const auto characters = std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); });
    return static_cast<std::size_t>(characters);
}

// The text cut after kMaxText characters.
std::string ReadText(const IOptionControl& control)
{
    std::string text = control.GetText();
    std::size_t characters = 0;
    // The cut falls on the first byte of character 2001, so a multi-byte character is never split.
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!IsContinuationByte(text[at]) && ++characters > kMaxText) {
            text.resize(at);
            break;
        }
    }
    return text;
}

// Texts of different lengths are unequal. Case is folded byte by byte, and the cast is needed
// because tolower is undefined for negative char values.
bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The first item carrying this data wins when several do; -1 when none does.
int FindItem(const IOptionControl& control, std::uint32_t data)
{
    for (int index = 0; index < control.GetItemCount(); ++index)
        if (control.GetItemData(index) == data)
            return index;
    return -1;
}

bool Matches(const OptionBinding& binding, int controlId)
{
    return controlId == 0 || binding.controlId == controlId;
}

} // namespace

COptionBindings::COptionBindings(const OptionBinding* table, IOptionPage& page, CLiveOption& options)
    : m_page(page), m_options(options)
{
    // A null table leaves no rows. Any other table must end in a kEnd row, since nothing else
    // stops the walk.
    for (const OptionBinding* row = table; row != nullptr; ++row) {
        m_bound.push_back({*row, nullptr});
        if (row->kind == OptionBinding::kEnd)
            break;
    }
}

bool COptionBindings::Attach(const std::function<IOptionControl*(int controlId)>& find)
{
    bool complete = true;
    for (Bound& bound : m_bound) {
        if (bound.binding.kind == OptionBinding::kEnd)
            break;
        // A missing control does not end the loop, so the remaining rows still get their controls
        // and value types.
        bound.control = find(bound.binding.controlId);
        if (bound.control == nullptr)
            complete = false;
        // An edit box whose type stays kUnknownType loads as empty text and is not saved.
        CLiveOption::OptionType type = CLiveOption::OPTION_DWORD;
        if (bound.binding.option != nullptr)
            bound.binding.valueType = m_options.GetType(bound.binding.option, type) != 0
                                          ? static_cast<std::int32_t>(type)
                                          : OptionBinding::kUnknownType;
    }
    return complete;
}

std::string COptionBindings::StoredText(const OptionBinding& binding) const
{
    std::string text;
    if (binding.option == nullptr)
        return text;
    if (binding.valueType == CLiveOption::OPTION_STRING) {
        if (m_options.GetStdString(binding.option, text) == 0)
            text.clear();
    } else if (binding.valueType == CLiveOption::OPTION_DWORD) {
        std::uint32_t value = 0;
        (void)StoredNumber(binding, value); // an unreadable number shows as 0
        // Numbers show as signed: a stored 4294967295 appears as "-1", and Save turns "-1" back
        // into the same 32 bits.
        text = FormatString("%d", static_cast<int>(value));
    }
    return text;
}

bool COptionBindings::StoredNumber(const OptionBinding& binding, std::uint32_t& value) const
{
    return binding.option != nullptr && m_options.GetDWORD(binding.option, value) != 0;
}

bool COptionBindings::LoadControls(int controlId)
{
    bool loaded = true;
    for (const Bound& bound : m_bound) {
        if (bound.binding.kind == OptionBinding::kEnd)
            break;
        // A row that fails to load does not stop the others; it only turns the result to false.
        if (bound.control != nullptr && Matches(bound.binding, controlId)
            && !Load(bound.binding, *bound.control, bound.binding.kind))
            loaded = false;
    }
    return loaded;
}

// The kind is a parameter of its own because a custom row can be loaded as a kind other than the
// one in its binding.
bool COptionBindings::Load(const OptionBinding& binding, IOptionControl& control, int kind)
{
    switch (kind) {
    case OptionBinding::kEdit:
        control.SetText(StoredText(binding));
        return true;
    case OptionBinding::kCheck: {
        std::uint32_t value = 0;
        (void)StoredNumber(binding, value);
        control.SetChecked(value != 0);
        return true;
    }
    case OptionBinding::kList: {
        std::uint32_t value = 0;
        // With item data 1, 5, 9 a stored 5 selects index 1. A stored 7 matches nothing, so the
        // first item is selected and the row counts as not loaded.
        const int index = StoredNumber(binding, value) ? FindItem(control, value) : -1;
        control.SetCurSel(std::max(index, 0));
        return index >= 0;
    }
    // A stored value beyond the last button ticks nothing and still counts as loaded.
    case OptionBinding::kRadio: {
        std::uint32_t value = 0;
        (void)StoredNumber(binding, value);
        for (int button = 1; button < control.GetButtonCount(); ++button)
            control.SetButtonChecked(button, false);
        // The first button is only ever ticked, never cleared, by loading.
        if (value < static_cast<std::uint32_t>(control.GetButtonCount()))
            control.SetButtonChecked(static_cast<int>(value), true);
        return true;
    }
    case OptionBinding::kDate: {
        OptionDateBytes date{};
        // When the option cannot be read, the picker keeps the date it already shows.
        if (binding.option != nullptr && m_options.GetBinary(binding.option, date.data(), date.size()) != 0)
            control.SetDate(date);
        return true;
    }
    case OptionBinding::kCustom: {
        const int result = m_page.LoadCustomControl(binding.controlId, binding.option);
        // AsKind(3) is 0x30001: the low half is 1, so the high half, 3, loads the row as a list.
        // Any other result except 0 is a failure.
        if ((result & 0xFFFF) == 1)
            return Load(binding, control, result >> 16);
        return result == 0;
    }
    default:
        return true;
    }
}

void COptionBindings::SaveControls(int controlId)
{
    for (const Bound& bound : m_bound) {
        if (bound.binding.kind == OptionBinding::kEnd)
            break;
        if (bound.control != nullptr && Matches(bound.binding, controlId)
            && bound.binding.check != OptionBinding::kDisplayOnly)
            Save(bound.binding, *bound.control, bound.binding.kind);
    }
}

void COptionBindings::Save(const OptionBinding& binding, IOptionControl& control, int kind)
{
    // This comes before the test for a null option, because the page may save controls that have
    // no option.
    if (kind == OptionBinding::kCustom) {
        const int result = m_page.SaveCustomControl(binding.controlId, binding.option);
        if ((result & 0xFFFF) == 1)
            Save(binding, control, result >> 16);
        return;
    }
    if (binding.option == nullptr)
        return;
    switch (kind) {
    case OptionBinding::kEdit: {
        const std::string text = ReadText(control);
        // The type found by Attach decides how the text is stored. For a number, "12abc" is stored
        // as 12 and empty text as 0.
        if (binding.valueType == CLiveOption::OPTION_STRING)
            m_options.SetString(binding.option, text, false);
        else if (binding.valueType == CLiveOption::OPTION_DWORD)
            m_options.SetDWORD(binding.option, static_cast<std::uint32_t>(std::atol(text.c_str())), false);
        return;
    }
    case OptionBinding::kCheck:
        m_options.SetDWORD(binding.option, control.IsChecked() ? 1 : 0, false);
        return;
    case OptionBinding::kList: {
        // A list without a selection has no value to store.
        const int selected = control.GetCurSel();
        if (selected >= 0)
            m_options.SetDWORD(binding.option, control.GetItemData(selected), false);
        return;
    }
    case OptionBinding::kRadio: {
        int index = 0;
        // Stops at the first ticked button. With none ticked the index ends at the button count,
        // say 3 for three buttons, which Load treats as out of range.
        while (index < control.GetButtonCount() && !control.IsButtonChecked(index))
            ++index;
        m_options.SetDWORD(binding.option, static_cast<std::uint32_t>(index), false);
        return;
    }
    case OptionBinding::kDate: {
        const OptionDateBytes date = control.GetDate();
        m_options.SetBinary(binding.option, date.data(), static_cast<std::uint32_t>(date.size()), false);
        return;
    }
    default:
        return;
    }
}

bool COptionBindings::ValidateControls(bool showMessages, int controlId)
{
    for (const Bound& bound : m_bound) {
        if (bound.binding.kind == OptionBinding::kEnd)
            break;
        // Rows are checked in table order, so the first invalid one is the one the user hears
        // about; later rows are not looked at.
        if (bound.control != nullptr && Matches(bound.binding, controlId) && !Validate(bound, showMessages))
            return false;
    }
    return true;
}

bool COptionBindings::Validate(const Bound& bound, bool showMessages)
{
    const OptionBinding& binding = bound.binding;
    if (binding.check == OptionBinding::kNoCheck || binding.check == OptionBinding::kDisplayOnly)
        return true;
    // The page's own check decides alone here: the engine adds no message and moves no focus,
    // whatever showMessages says.
    if (binding.check == OptionBinding::kPageCheck || binding.kind == OptionBinding::kCustom)
        return m_page.ValidateCustomControl(binding.controlId, binding.option) == 0;
    if (binding.kind != OptionBinding::kEdit)
        return true;
    const std::string text = ReadText(*bound.control);
    std::string message;
    if (binding.check == OptionBinding::kMaxLength) {
        // A negative limit counts as 0. ReadText has already cut the text, so a limit of 2000 or
        // more cannot fail.
        if (CharacterCount(text) <= static_cast<std::size_t>(std::max(binding.firstLimit, 0)))
            return true;
        (void)LoadFormatString(message, IDS_OPTION_MAX_LENGTH, binding.firstLimit);
    } else if (binding.check == OptionBinding::kRange) {
        // Text without a leading number reads as 0: with bounds 1 to 100 an empty box fails, while
        // "5x" reads as 5 and passes.
        const int value = std::atoi(text.c_str());
        if (binding.firstLimit <= value && value <= binding.secondLimit)
            return true;
        (void)LoadFormatString(message, IDS_OPTION_RANGE, binding.firstLimit, binding.secondLimit);
    } else {
        return true;
    }
    if (showMessages) {
        m_page.ShowOptionMessage(message);
        // Set after the message has been shown, so that the focus ends on the control to correct.
        bound.control->SetFocus();
    }
    return false;
}

bool COptionBindings::IsControlChanged(int controlId, bool caseSensitive) const
{
    // An id of 0 does not mean every binding here. The closing row is excluded because its default
    // id of 0 would otherwise match.
    const auto found = std::find_if(m_bound.begin(), m_bound.end(), [controlId](const Bound& bound) {
        return bound.binding.kind != OptionBinding::kEnd && bound.binding.controlId == controlId;
    });
    if (found == m_bound.end() || found->control == nullptr)
        return false;
    const OptionBinding& binding = found->binding;
    const IOptionControl& control = *found->control;
    switch (binding.kind) {
    case OptionBinding::kEdit: {
        const std::string stored = StoredText(binding);
        // Read through ReadText, as Save does, so text beyond the limit makes no difference. The
        // comparison is textual: "007" differs from a stored 7.
        const std::string shown = ReadText(control);
        return caseSensitive ? stored != shown : !EqualIgnoringCase(stored, shown);
    }
    case OptionBinding::kCheck: {
        std::uint32_t value = 0;
        (void)StoredNumber(binding, value);
        return value != (control.IsChecked() ? 1U : 0U);
    }
    case OptionBinding::kList: {
        std::uint32_t value = 0;
        if (!StoredNumber(binding, value))
            return false;
        // A stored value that no item carries counts as unchanged, whatever is selected.
        const int index = FindItem(control, value);
        return index >= 0 && index != control.GetCurSel();
    }
    case OptionBinding::kRadio: {
        std::uint32_t value = 0;
        (void)StoredNumber(binding, value);
        // The range test comes first so that a button outside the group is never asked for; such a
        // value counts as changed.
        return value >= static_cast<std::uint32_t>(control.GetButtonCount())
               || !control.IsButtonChecked(static_cast<int>(value));
    }
    case OptionBinding::kDate: {
        // An unreadable option is compared as 16 zero bytes.
        OptionDateBytes stored{};
        if (binding.option != nullptr)
            (void)m_options.GetBinary(binding.option, stored.data(), stored.size());
        return stored != control.GetDate();
    }
    // Custom rows end here as unchanged; the page's hooks are not asked.
    default:
        return false;
    }
}
