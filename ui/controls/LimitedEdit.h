#pragma once

#include <QLineEdit>

// An edit that never holds more than a fixed number of characters, whether
// typed, pasted or set.
class CLimitedEdit : public QLineEdit {
public:
    explicit CLimitedEdit(int maximumLength, QWidget* parent = nullptr);
};
