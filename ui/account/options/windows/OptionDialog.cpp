/*
 * Connects the binding table of an options page to its widgets. OnInitDialog makes an adapter for
 * each bound control and hands it to m_bindings, then prepares, loads and finishes the page; later
 * loading, checking and saving go through m_bindings too. UseNumberEdit must be called before the
 * page opens, because CreateDlgItem looks up the range as it makes the control. FillList and
 * LimitText need the control to exist, so they belong in PreparePage.
 */
#include "ui/account/options/windows/OptionDialog.h"

#include "ui/account/options/windows/WidgetOptionControl.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/NumberEdit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>

// The page starts without a parent; the frame sets itself as parent when it embeds the page.
COptionDialog::COptionDialog(int templateId, const OptionBinding* table, CLiveOption& options)
    : CVadroDlg(templateId, nullptr), m_templateId(templateId), m_options(options), m_bindings(table, *this, options)
{
}

COptionDialog::~COptionDialog() = default;

void COptionDialog::SetController(COptionControllerDialog* controller, int categoryId)
{
    m_controller = controller;
    m_categoryId = categoryId;
}

bool COptionDialog::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    const bool complete = m_bindings.Attach([this](int controlId) -> IOptionControl* {
        std::unique_ptr<CWidgetOptionControl> adapter = MakeAdapter(controlId);
        if (adapter == nullptr)
            return nullptr;
        // m_adapters owns the adapter and the bindings get a plain pointer. The pointer stays
        // valid as the vector grows, since only the unique_ptr moves.
        m_adapters.push_back(std::move(adapter));
        return m_adapters.back().get();
    });
    if (!complete) {
        // The page ends; the frame and the other pages go on.
        m_ended = true;
        // This sets a result code but does not stop the opening: the steps below still run, so
        // PreparePage and PageLoaded must cope with a missing control.
        setResult(IDCANCEL);
    }
    // Runs before loading, so that a list has its items when the stored value is looked up in it.
    PreparePage();
    (void)LoadControls(0); // a list showing its first item for a value it lacks is all a failure means here
    PageLoaded();
    return true;
}

std::unique_ptr<CWidgetOptionControl> COptionDialog::MakeAdapter(int controlId)
{
    QWidget* const control = GetDlgItem(*this, controlId);
    if (control == nullptr)
        return nullptr;
    const DialogTemplate* const dialogTemplate = FindDialogTemplate(m_templateId);
    const auto isRadio = [](const DlgItemTemplate& item) { return item.kind == DlgItemKind::RadioButton; };
    // Everything but a radio button gets an adapter for the one widget; a check box is a button
    // too, so the template's kind decides further down.
    if (dialogTemplate == nullptr || !qobject_cast<QAbstractButton*>(control))
        return std::make_unique<CWidgetOptionControl>(*control);
    const auto& items = dialogTemplate->items;
    auto at = std::find_if(items.begin(), items.end(), [controlId](const DlgItemTemplate& item) {
        return item.id == controlId;
    });
    if (at == items.end() || !isRadio(*at))
        return std::make_unique<CWidgetOptionControl>(*control);
    // A radio group: the bound button and the controls after it up to the
    // next one that starts a group.
    std::vector<QAbstractButton*> group;
    // The empty test keeps the first button's own groupStart from ending the walk at once. On the
    // chat page the walk starts at the everyone button, adds the contacts-only button and stops at
    // the away check box, which starts the next group.
    for (; at != items.end() && (group.empty() || !at->groupStart); ++at)
        if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(*this, at->id)))
            group.push_back(button);
    return std::make_unique<CWidgetOptionControl>(std::move(group));
}

QWidget* COptionDialog::CreateDlgItem(const DlgItemTemplate& item)
{
    // A range set for an item that is not an Edit in the template has no effect.
    if (const auto range = m_numberEdits.find(item.id); item.kind == DlgItemKind::Edit && range != m_numberEdits.end())
        return new CNumberEdit(range->second.first, range->second.second, false);
    return CVadroDlg::CreateDlgItem(item);
}

void COptionDialog::UseNumberEdit(int controlId, int minimum, int maximum)
{
    m_numberEdits[controlId] = {minimum, maximum};
}

void COptionDialog::LimitText(int controlId, int maximum)
{
    // The cast gives null for a missing control or one that is no line edit, and the call then
    // does nothing.
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(*this, controlId)))
        edit->setMaxLength(maximum);
}

void COptionDialog::FillList(int controlId, const std::string& valueLabelPairs)
{
    auto* list = qobject_cast<QComboBox*>(GetDlgItem(*this, controlId));
    if (list == nullptr)
        return;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t bar = valueLabelPairs.find('|'); bar != std::string::npos; bar = valueLabelPairs.find('|', start)) {
        fields.push_back(valueLabelPairs.substr(start, bar - start));
        start = bar + 1;
    }
    fields.push_back(valueLabelPairs.substr(start));
    // Fields go in pairs, so a last value without a label is dropped. "0|Small|1|Medium|2|Large"
    // makes six fields and ends up listed as Large (2), Medium (1), Small (0), so an item's
    // position says nothing about its value.
    for (std::size_t at = 0; at + 1 < fields.size(); at += 2) {
        const QString label = QString::fromStdString(fields[at + 1]);
        // The list keeps its labels sorted, as a sorted combo box does.
        int index = 0;
        // Passing equal labels too keeps duplicates in the order they were given.
        while (index < list->count() && QString::compare(list->itemText(index), label, Qt::CaseInsensitive) <= 0)
            ++index;
        // Text that is not a number becomes 0, and a negative one wraps around in the unsigned
        // conversion.
        list->insertItem(index, label, static_cast<unsigned>(std::atol(fields[at].c_str())));
    }
}

bool COptionDialog::LoadControls(int controlId)
{
    return m_bindings.LoadControls(controlId);
}

void COptionDialog::SaveControls(int controlId)
{
    m_bindings.SaveControls(controlId);
}

bool COptionDialog::ValidateControls(bool showMessages, int controlId)
{
    return m_bindings.ValidateControls(showMessages, controlId);
}

int COptionDialog::SaveCustomControl(int /*controlId*/, const char* /*option*/)
{
    return 0;
}

int COptionDialog::LoadCustomControl(int /*controlId*/, const char* /*option*/)
{
    return 0;
}

int COptionDialog::ValidateCustomControl(int /*controlId*/, const char* /*option*/)
{
    return 0;
}

// By default a page can always be left and never stops the OK.
bool COptionDialog::OnPageChange(int /*reason*/)
{
    return true;
}

bool COptionDialog::IsControlChanged(int controlId, bool caseSensitive) const
{
    return m_bindings.IsControlChanged(controlId, caseSensitive);
}

bool COptionDialog::AnyControlChanged(std::initializer_list<int> controlIds) const
{
    // Compares with the stored options, so it has to be asked before SaveControls makes the two
    // equal. An empty list gives false.
    return std::any_of(controlIds.begin(), controlIds.end(), [this](int id) { return IsControlChanged(id, true); });
}

void COptionDialog::EnableControls(std::initializer_list<int> controlIds, bool enable)
{
    for (const int id : controlIds)
        EnableDlgItem(id, enable);
}

void COptionDialog::ShowOptionMessage(const std::string& text)
{
    (void)ShowMessageDlgText(text, IDB_MESSAGE_BANNER, this);
}
