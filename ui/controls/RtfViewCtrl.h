#pragma once

#include <QTextEdit>

// A read-only rich-text viewer that wraps its lines to the window.
class CRtfViewCtrl : public QTextEdit {
public:
    explicit CRtfViewCtrl(QWidget* parent = nullptr);

    // Shows the file from its top; false (the view unchanged) when it cannot
    // be read or is not rich text.
    [[nodiscard]] bool LoadRtfFile(const QString& path);
};
