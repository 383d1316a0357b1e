/*
 * Splits the painting of a scroll bar in two: the groove comes from a kept picture, and the base
 * style draws the remaining parts over it. A request becomes a Groove key that is looked up in
 * m_grooves, and the base style renders a groove only when no entry matches. Other controls, and
 * bars without a groove or an area, go straight to the base style.
 */
#include "ui/controls/KeptGrooveStyle.h"

#include <QPaintDevice>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

CKeptGrooveStyle::CKeptGrooveStyle() = default;

bool CKeptGrooveStyle::Groove::Matches(const Groove& other) const
{
    // The picture is left out of the comparison, since the key searched for has none yet.
    return size == other.size && pixelRatio == other.pixelRatio && state == other.state && active == other.active
           && direction == other.direction && palette == other.palette;
}

void CKeptGrooveStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const
{
    const auto* const bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarGroove) || bar->rect.isEmpty()
        || !painter->device()) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    Groove wanted;
    wanted.size = bar->rect.size();
    wanted.pixelRatio = painter->device()->devicePixelRatio();
    wanted.state = static_cast<std::uint32_t>(bar->state);
    wanted.active = static_cast<std::uint32_t>(bar->activeSubControls);
    wanted.direction = bar->direction;
    wanted.palette = bar->palette.cacheKey();
    auto kept = std::find_if(m_grooves.begin(), m_grooves.end(),
                             [&wanted](const Groove& groove) { return groove.Matches(wanted); });
    if (kept == m_grooves.end()) {
        // The groove alone, where the bar lies in the picture's coordinates.
        wanted.picture = QImage(wanted.size * wanted.pixelRatio, QImage::Format_ARGB32_Premultiplied);
        // A bar of 16 by 400 at ratio 2 gets 32 by 800 pixels; the ratio set here lets the style
        // draw in the bar's own units.
        wanted.picture.setDevicePixelRatio(wanted.pixelRatio);
        wanted.picture.fill(Qt::transparent);
        QStyleOptionSlider groove(*bar);
        groove.subControls = SC_ScrollBarGroove;
        QPainter drawing(&wanted.picture);
        drawing.translate(-bar->rect.topLeft());
        QProxyStyle::drawComplexControl(control, &groove, &drawing, widget);
        drawing.end();
        // The entry added longest ago goes, since a match does not move an entry forward.
        if (m_grooves.size() >= kKeptGrooves)
            m_grooves.pop_back();
        m_grooves.push_front(std::move(wanted));
        // push_front invalidates the deque's iterators, so kept is set anew.
        kept = m_grooves.begin();
    }
    painter->drawImage(bar->rect.topLeft(), kept->picture);
    QStyleOptionSlider rest(*bar);
    rest.subControls &= ~SC_ScrollBarGroove;
    if (rest.subControls != SC_None)
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
}
