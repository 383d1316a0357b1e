#pragma once

#include <QProxyStyle>

class UiTheme;

// The style of menus prepared by CMenuXP: item sizes from the measured item
// data, the flat item look with its icon strip, and the pop-up frame with its
// shadow. Other widgets keep the base style.
class CMenuXPStyle : public QProxyStyle {
public:
    // The one instance, owned by the application.
    static CMenuXPStyle* Instance();

    const UiTheme& Theme() const { return m_theme; }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;

private:
    explicit CMenuXPStyle(const UiTheme& theme);

    const UiTheme& m_theme;
};
