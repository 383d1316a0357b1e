#pragma once

#include <QCheckBox>

// A check box with shortcuts; an indeterminate box counts as unchecked.
class CCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

    void SetChecked(int flag) { setCheckState(flag != 0 ? Qt::Checked : Qt::Unchecked); }
    void Uncheck() { setCheckState(Qt::Unchecked); }
    bool IsChecked() const { return checkState() == Qt::Checked; }
    bool IsUnchecked() const { return checkState() != Qt::Checked; }
};
