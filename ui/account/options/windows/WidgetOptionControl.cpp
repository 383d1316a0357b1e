#include "ui/account/options/windows/WidgetOptionControl.h"

#include "core/text/TextFormat.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

#include <cstring>

namespace {

OptionDateBytes ToBytes(const SystemTime& time)
{
    OptionDateBytes bytes{};
    static_assert(sizeof(SystemTime) == sizeof(OptionDateBytes));
    std::memcpy(bytes.data(), &time, bytes.size());
    return bytes;
}

SystemTime FromBytes(const OptionDateBytes& bytes)
{
    SystemTime time;
    std::memcpy(&time, bytes.data(), bytes.size());
    return time;
}

} // namespace

CWidgetOptionControl::CWidgetOptionControl(QWidget& control) : m_control(&control)
{
}

CWidgetOptionControl::CWidgetOptionControl(std::vector<QAbstractButton*> group)
    : m_control(group.empty() ? nullptr : group.front())
{
    for (QAbstractButton* button : group) {
        m_group.emplace_back(button);
        QObject::connect(button, &QAbstractButton::clicked, button, [this, button] {
            for (const QPointer<QAbstractButton>& other : m_group)
                if (other != nullptr)
                    other->setChecked(other == button);
        });
    }
}

std::string CWidgetOptionControl::GetText() const
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(m_control.data()))
        return edit->text().toStdString();
    return {};
}

void CWidgetOptionControl::SetText(const std::string& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(m_control.data()))
        edit->setText(QString::fromStdString(text));
}

bool CWidgetOptionControl::IsChecked() const
{
    const auto* button = qobject_cast<const QAbstractButton*>(m_control.data());
    return button != nullptr && button->isChecked();
}

void CWidgetOptionControl::SetChecked(bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(m_control.data()))
        button->setChecked(checked);
}

int CWidgetOptionControl::GetItemCount() const
{
    const auto* list = qobject_cast<const QComboBox*>(m_control.data());
    return list != nullptr ? list->count() : 0;
}

std::uint32_t CWidgetOptionControl::GetItemData(int index) const
{
    const auto* list = qobject_cast<const QComboBox*>(m_control.data());
    return list != nullptr ? list->itemData(index).toUInt() : 0;
}

int CWidgetOptionControl::GetCurSel() const
{
    const auto* list = qobject_cast<const QComboBox*>(m_control.data());
    return list != nullptr ? list->currentIndex() : -1;
}

void CWidgetOptionControl::SetCurSel(int index)
{
    if (auto* list = qobject_cast<QComboBox*>(m_control.data()))
        list->setCurrentIndex(index);
}

int CWidgetOptionControl::GetButtonCount() const
{
    return static_cast<int>(m_group.size());
}

bool CWidgetOptionControl::IsButtonChecked(int index) const
{
    const QAbstractButton* button = m_group.at(static_cast<std::size_t>(index));
    return button != nullptr && button->isChecked();
}

void CWidgetOptionControl::SetButtonChecked(int index, bool checked)
{
    if (QAbstractButton* button = m_group.at(static_cast<std::size_t>(index)))
        button->setChecked(checked);
}

OptionDateBytes CWidgetOptionControl::GetDate() const
{
    const auto* picker = qobject_cast<const QDateEdit*>(m_control.data());
    if (picker == nullptr)
        return {};
    // The picker holds a day only: the time of day is the one it was given.
    const QDate day = picker->date();
    SystemTime time = FromBytes(m_date);
    time.wYear = static_cast<std::uint16_t>(day.year());
    time.wMonth = static_cast<std::uint16_t>(day.month());
    time.wDayOfWeek = static_cast<std::uint16_t>(day.dayOfWeek() % 7);
    time.wDay = static_cast<std::uint16_t>(day.day());
    return ToBytes(time);
}

void CWidgetOptionControl::SetDate(const OptionDateBytes& date)
{
    auto* picker = qobject_cast<QDateEdit*>(m_control.data());
    const SystemTime time = FromBytes(date);
    const QDate day(time.wYear, time.wMonth, time.wDay);
    if (picker == nullptr || !day.isValid())
        return;
    m_date = date;
    picker->setDate(day);
}

void CWidgetOptionControl::SetFocus()
{
    if (m_control != nullptr)
        m_control->setFocus(Qt::OtherFocusReason);
}
