#pragma once

#include "app/WorkspaceTitleWnd.h"

#include <QString>

// The workspace's title strip: a title line in the title font and a subtitle
// line below it in the smaller one, both centred.
class CSegmentedTitleWnd : public CWorkspaceTitleWnd {
public:
    using CWorkspaceTitleWnd::CWorkspaceTitleWnd;

    // Sets both lines and repaints.
    void SetTitle(const QString& title, const QString& subtitle);
    const QString& Title() const { return m_title; }
    const QString& Subtitle() const { return m_subtitle; }

protected:
    void Paint(QPainter& painter) override;
    void SizeQuery(LayoutSizeInfo& info) override;

private:
    QString m_title;
    QString m_subtitle;
};
