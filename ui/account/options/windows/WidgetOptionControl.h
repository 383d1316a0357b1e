#pragma once

#include "ui/account/options/IOptionControl.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QAbstractButton;

// The binding engine's view of a Qt control: a line edit (text), a check
// box, a combo box (item data in Qt::UserRole), a date edit, or a radio
// group given as its buttons in template order. The radio buttons are made
// exclusive among themselves, as the group's clicks tick one and clear the rest.
class CWidgetOptionControl : public IOptionControl {
public:
    explicit CWidgetOptionControl(QWidget& control);
    explicit CWidgetOptionControl(std::vector<QAbstractButton*> group);

    std::string GetText() const override;
    void SetText(const std::string& text) override;
    bool IsChecked() const override;
    void SetChecked(bool checked) override;
    int GetItemCount() const override;
    std::uint32_t GetItemData(int index) const override;
    int GetCurSel() const override;
    void SetCurSel(int index) override;
    int GetButtonCount() const override;
    bool IsButtonChecked(int index) const override;
    void SetButtonChecked(int index, bool checked) override;
    OptionDateBytes GetDate() const override;
    void SetDate(const OptionDateBytes& date) override;
    void SetFocus() override;

private:
    QPointer<QWidget> m_control;
    std::vector<QPointer<QAbstractButton>> m_group;
    OptionDateBytes m_date{}; // the date picker's last value set, for its time of day
};
