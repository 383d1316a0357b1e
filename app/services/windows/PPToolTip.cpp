/*
 * Turns the program's small tip markup into Qt rich text and shows it in a pop-up label. A tip
 * starts either in the event filter on the registered tool or in a direct request for an icon tip.
 * Both paths end in ShowText, which lets the display handler change text and position, translates
 * the markup, fits the label to the screen and starts the hide timer. The label and the timer
 * exist only after Create; until then a request shows nothing. The look settings are stored, and
 * of them only the translucency is applied to the label here.
 */
#include "app/services/windows/PPToolTip.h"

#include "core/text/StringTable.h"
#include "ui/controls/MaskedPixmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The value of name=value (optionally quoted, blanks around "=") in a tag.
QString Attribute(const QString& tag, const QString& name)
{
    // The name must open the tag or follow a blank, so "width" is not found inside "linewidth=3".
    // A quoted value may hold blanks, an unquoted one ends at the first. The name enters the
    // pattern unescaped and so must hold no regular expression characters.
    const QRegularExpression pattern(QStringLiteral("(?:^|\\s)%1\\s*=\\s*(\"[^\"]*\"|\\S+)").arg(name),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch())
        return {};
    QString value = match.captured(1);
    if (value.startsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

int IntAttribute(const QString& tag, const QString& name)
{
    // A missing or non-numeric attribute gives 0, which is what toInt returns on failure.
    return Attribute(tag, name).toInt();
}

// The program's icon with that id as the tip's label loads it: the label's
// rich text reads a resource as it is, so the art comes keyed, inline.
QString IconSource(int iconId)
{
    const QString resource = QStringLiteral(":/icons/%1.png").arg(iconId);
    const QImage icon = LoadMaskedImage(resource);
    QByteArray png;
    QBuffer buffer(&png);
    // When the art cannot be loaded or encoded, the resource path itself becomes the image source.
    if (icon.isNull() || !buffer.open(QIODevice::WriteOnly) || !icon.save(&buffer, "PNG"))
        return resource;
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// One tag of the tip subset as rich text; none for a tag outside it.
std::optional<QString> TranslateTag(const QString& tag, std::vector<QString>& fontEnds)
{
    const QString lower = tag.trimmed().toLower();
    const QString name = lower.section(QRegularExpression(QStringLiteral("[\\s=]")), 0, 0);
    // The list is compared with the whole tag, not just its name: "td" is kept, while "td width=5"
    // matches nothing below either and ends up as visible text.
    static const QStringList kept = {QStringLiteral("br"),  QStringLiteral("b"),   QStringLiteral("/b"),
                                     QStringLiteral("i"),   QStringLiteral("/i"),  QStringLiteral("u"),
                                     QStringLiteral("/u"),  QStringLiteral("table"), QStringLiteral("/table"),
                                     QStringLiteral("tr"),  QStringLiteral("/tr"), QStringLiteral("td"),
                                     QStringLiteral("/td"), QStringLiteral("/a")};
    if (kept.contains(lower))
        return QStringLiteral("<%1>").arg(lower);
    // An empty string, unlike no value, makes the tag vanish from the tip instead of being shown
    // as text.
    if (lower == QStringLiteral("al") || lower == QStringLiteral("/al"))
        return QString();
    if (name == QStringLiteral("hr"))
        return QStringLiteral("<hr>");
    if (name == QStringLiteral("font")) {
        QString open;
        QString close = QStringLiteral("</font>");
        const QString color = Attribute(tag, QStringLiteral("color"));
        open = color.isEmpty() ? QStringLiteral("<font>")
                               : QStringLiteral("<font color=\"%1\">").arg(color.toHtmlEscaped());
        // Each style letter opens a tag and puts its end in front of the earlier ends, so they
        // close in reverse order: "bi" opens with <b><i> and closes with </i></b></font>. Other
        // letters are ignored.
        const QString style = Attribute(tag, QStringLiteral("style")).toLower();
        for (const QChar c : style) {
            if (c == QLatin1Char('b') || c == QLatin1Char('i') || c == QLatin1Char('u')) {
                open += QStringLiteral("<%1>").arg(c);
                close.prepend(QStringLiteral("</%1>").arg(c));
            }
        }
        // The ends wait on a stack, so with nested fonts each end tag closes the innermost one
        // together with its style tags.
        fontEnds.push_back(close);
        return open;
    }
    if (lower == QStringLiteral("/font")) {
        if (fontEnds.empty())
            return QStringLiteral("</font>");
        QString close = fontEnds.back();
        fontEnds.pop_back();
        return close;
    }
    if (name == QStringLiteral("a")) {
        const QString msg = Attribute(tag, QStringLiteral("msg"));
        // Percent-encoding keeps a message with blanks or quotes in one piece inside the href; the
        // link handler set up in Create decodes it again.
        return QStringLiteral("<a href=\"msg:%1\">").arg(QString::fromLatin1(QUrl::toPercentEncoding(msg)));
    }
    if (name == QStringLiteral("icon")) {
        // Chained arg calls are fine here because neither base64 text nor the resource path
        // contains a percent sign that a later call could replace.
        return QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">")
            .arg(IconSource(IntAttribute(tag, QStringLiteral("idres"))))
            .arg(IntAttribute(tag, QStringLiteral("width")))
            .arg(IntAttribute(tag, QStringLiteral("height")));
    }
    return std::nullopt;
}

// A run of text between tags, escaped for the label; the entities that tip
// texts write for "&", "<" and ">" (names of members among them) stand for
// those characters.
QString EscapeRun(const QString& run)
{
    static const std::pair<QString, QChar> kEntities[] = {{QStringLiteral("&amp;"), QLatin1Char('&')},
                                                          {QStringLiteral("&lt;"), QLatin1Char('<')},
                                                          {QStringLiteral("&gt;"), QLatin1Char('>')}};
    QString plain;
    // Each entity is decoded once and its result is not scanned again: "&amp;lt;" becomes the
    // plain text "&lt;", not "<".
    for (qsizetype i = 0; i < run.size();) {
        bool decoded = false;
        for (const auto& [entity, character] : kEntities)
            if (run.mid(i, entity.size()) == entity) {
                plain += character;
                i += entity.size();
                decoded = true;
                break;
            }
        if (!decoded)
            plain += run[i++];
    }
    // Escaping only after decoding gives one form for both spellings: "&" and "&amp;" each come
    // out as "&amp;".
    return plain.toHtmlEscaped();
}

} // namespace

CPPToolTip::CPPToolTip() = default;
// Defined here because the header only declares QLabel, and the unique_ptr needs the complete type
// to delete it.
CPPToolTip::~CPPToolTip() = default;

// Walks the text as alternating runs and tags, escaping the runs and translating the tags. The
// stack of font ends lives for one conversion, so an unclosed font does not affect the next tip.
QString CPPToolTip::ToRichText(const std::string& html)
{
    const QString text = QString::fromStdString(html);
    QString out;
    std::vector<QString> fontEnds;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), i);
        if (open < 0) {
            out += EscapeRun(text.mid(i));
            break;
        }
        out += EscapeRun(text.mid(i, open - i));
        const qsizetype close = text.indexOf(QLatin1Char('>'), open);
        // Without a closing bracket there is no tag, so the rest is plain text: "a < b" comes out
        // as "a &lt; b".
        if (close < 0) {
            out += EscapeRun(text.mid(open));
            break;
        }
        const QString tag = text.mid(open + 1, close - open - 1);
        if (const std::optional<QString> translated = TranslateTag(tag, fontEnds))
            out += *translated;
        else
            out += text.mid(open, close - open + 1).toHtmlEscaped();
        i = close + 1;
    }
    return out;
}

// Has to run before any tip can show, as it makes the label and the timer that the other methods
// test for.
void CPPToolTip::Create(QWidget* parent, bool balloon)
{
    m_parent = parent;
    m_tip = std::make_unique<QLabel>(parent, Qt::ToolTip | Qt::WindowStaysOnTopHint);
    m_tip->setTextFormat(Qt::RichText);
    m_tip->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_tip->setMargin(balloon ? 8 : 4);
    // The tip is hidden before the callback runs, so it does not stay on top of whatever the
    // callback opens. A link without the "msg:" prefix just hides the tip.
    connect(m_tip.get(), &QLabel::linkActivated, this, [this](const QString& link) {
        HideTip();
        if (m_hyperlink && link.startsWith(QStringLiteral("msg:")))
            m_hyperlink(QUrl::fromPercentEncoding(link.mid(4).toLatin1()).toStdString());
    });
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &CPPToolTip::HideTip);
}

// One tool is watched at a time: registering another takes the filter off the former one, and a
// null tool ends the watching.
void CPPToolTip::AddTool(QWidget* tool, const std::string& html)
{
    if (m_tool)
        m_tool->removeEventFilter(this);
    m_tool = tool;
    m_toolText = html;
    if (tool)
        tool->installEventFilter(this);
}

bool CPPToolTip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_tool)
        return false;
    switch (event->type()) {
    case QEvent::ToolTip: {
        // Qt sends this after its own hover delay: the show delay of the kit.
        const auto* help = static_cast<QHelpEvent*>(event);
        ShowText(help->globalPos(), m_toolText);
        // Reporting the event as handled keeps the tool from showing a tip of its own as well.
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::Leave:
        HideTip();
        // The event is only observed, so the tool still receives its click, key or wheel turn.
        return false;
    default:
        return false;
    }
}

// The text comes by value, so the display handler edits a copy and the registered tool text stays
// intact for the next hover.
void CPPToolTip::ShowText(const QPoint& globalPosition, std::string html)
{
    if (!m_tip)
        return;
    QPoint position = globalPosition;
    if (m_notifyParent && m_displayHandler)
        m_displayHandler(position, html);
    // Tested after the handler, so a handler that empties the text also takes down a tip already
    // on the screen.
    if (html.empty()) {
        HideTip();
        return;
    }
    m_tip->setText(ToRichText(html));
    // The whole tip on the screen of its point: a tip wider than the screen
    // wraps its lines, one beyond an edge moves back inside it.
    const QScreen* const screen = QGuiApplication::screenAt(position) != nullptr ? QGuiApplication::screenAt(position)
                                  : m_parent                                    ? m_parent->screen()
                                                                                : QGuiApplication::primaryScreen();
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(position, QSize(4096, 4096));
    // Its own size, not the share of the screen a window adjusts itself to;
    // the frame the window system puts around it, if any, counts too.
    m_tip->setWordWrap(false);
    m_tip->resize(m_tip->sizeHint());
    (void)m_tip->winId();
    // The winId call above creates the native window, so that the frame can be measured before the
    // label is first shown.
    const QSize frame = m_tip->frameGeometry().size() - m_tip->size();
    // With 800 pixels of room and a frame 2 wide, a tip 1000 wide is wrapped at 798 and its height
    // worked out anew for that width.
    if (m_tip->width() + frame.width() > room.width()) {
        const int width = room.width() - frame.width();
        m_tip->setWordWrap(true);
        m_tip->resize(width, m_tip->heightForWidth(width));
    }
    const QSize outer = m_tip->size() + frame;
    QPoint placed = position;
    // QRect's right() is the last pixel inside, hence the + 1. On a screen from 0 to 1919, a tip
    // 300 wide at 1800 would end at 2100 and moves to 1620.
    if (placed.x() + outer.width() > room.right() + 1)
        placed.setX(room.right() + 1 - outer.width());
    // Moving it up by its full height, rather than just enough to fit, keeps the tip from covering
    // the point.
    if (placed.y() + outer.height() > room.bottom() + 1)
        placed.setY(position.y() - outer.height()); // above the point instead
    // The left and top limits come last and so win: a tip too tall for the screen keeps its
    // beginning visible.
    placed.setX(std::max(placed.x(), room.left()));
    placed.setY(std::max(placed.y(), room.top()));
    m_tip->move(placed);
    m_tip->show();
    // Starting a running timer restarts it, so the stay time counts from the latest show.
    m_hideTimer->start(m_stayMs);
}

void CPPToolTip::HideTip()
{
    if (m_hideTimer)
        m_hideTimer->stop();
    if (m_tip)
        m_tip->hide();
}

// Writes the icon and text as a table in the tip markup and sends it through ShowText. An unknown
// string id still shows the icon, with an empty cell beside it. The point is relative to the
// parent, or global when there is none.
void CPPToolTip::ShowTipAt(QPoint clientPoint, unsigned stringId, int iconId, int iconWidth, int iconHeight)
{
    const std::string text = LoadStringResource(stringId).value_or(std::string());
    const std::string html = "<table><tr><td><icon idres=" + std::to_string(iconId) + " width="
                             + std::to_string(iconWidth) + " height=" + std::to_string(iconHeight) + "></td><td>"
                             + text + "</td></tr></table>";
    const QPoint global = m_parent ? m_parent->mapToGlobal(clientPoint) : clientPoint;
    const bool notify = m_notifyParent;
    m_notifyParent = false; // a tip shown on request is not offered for replacing
    ShowText(global, html);
    m_notifyParent = notify;
}

// Other indices are ignored. A new stay time counts from the next tip; a timer already running
// keeps its old one.
void CPPToolTip::SetTipDelay(int index, int milliseconds)
{
    if (index == 2)
        m_stayMs = milliseconds;
}

void CPPToolTip::SetBackgroundEffect(int effect, int granularity)
{
    m_look.backgroundEffect = effect;
    m_look.granularity = granularity;
}

void CPPToolTip::SetTranslucency(int percent)
{
    m_look.translucency = percent;
    // The percentage is how much shows through, so 10 gives an opacity of 0.9.
    if (m_tip)
        m_tip->setWindowOpacity(1.0 - percent / 100.0);
}

void CPPToolTip::SetDropShadow(int offsetX, int offsetY, int darkness, bool gradient, int depthX, int depthY)
{
    m_look.shadowOffsetX = offsetX;
    m_look.shadowOffsetY = offsetY;
    m_look.shadowDarkness = darkness;
    m_look.shadowGradient = gradient;
    m_look.shadowDepthX = depthX;
    m_look.shadowDepthY = depthY;
}

// An index outside 0 to 8 is ignored, as the table has nine entries.
void CPPToolTip::SetSizeEntry(int index, int value)
{
    if (index >= 0 && index < static_cast<int>(std::size(m_look.sizes)))
        m_look.sizes[index] = value;
}

bool CPPToolTip::IsTipVisible() const
{
    return m_tip && m_tip->isVisible();
}

QString CPPToolTip::ShownText() const
{
    return m_tip ? m_tip->text() : QString();
}

// Call it after Create: the translucency reaches the label only if the label already exists.
void SetupToolTip(CPPToolTip& tip)
{
    tip.SetOptions(1);
    tip.SetBackgroundEffect(0, 5);
    tip.SetTranslucency(10);
    tip.SetDropShadow(6, 6, 50, true, 7, 7);
    for (int index = 4; index <= 8; ++index)
        tip.SetSizeEntry(index, 0);
}
