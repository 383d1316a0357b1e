#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QTimer;
class QWidget;

// The program's HTML tool-tip: a top-most pop-up owned by its window that
// shows the small HTML subset of the program's tip texts as Qt rich text.
// Owners register a control, may replace its text just before a tip shows
// (the display handler) and learn of clicks on links with a msg attribute.
class CPPToolTip : public QObject {
    Q_OBJECT

public:
    // Called just before a tip shows, with its position in global coordinates
    // and the tool's text, both of which it may change; an empty text shows
    // no tip.
    using DisplayHandler = std::function<void(QPoint& position, std::string& html)>;
    using HyperlinkCallback = std::function<void(const std::string& msg)>;

    // The look settings; how they are drawn is ours to choose.
    struct Look {
        unsigned options = 0;
        int backgroundEffect = 0;
        int granularity = 0;
        int translucency = 0;
        int shadowOffsetX = 0;
        int shadowOffsetY = 0;
        int shadowDarkness = 0;
        bool shadowGradient = false;
        int shadowDepthX = 0;
        int shadowDepthY = 0;
        int sizes[9] = {};
    };

    CPPToolTip();
    ~CPPToolTip() override;

    void Create(QWidget* parent, bool balloon);
    void SetNotifyParent(bool notify) { m_notifyParent = notify; }
    void SetDisplayHandler(DisplayHandler handler) { m_displayHandler = std::move(handler); }
    // The tip of the whole tool window; the tool's mouse and key events are
    // watched from here on (hover shows, a press, key or wheel hides).
    void AddTool(QWidget* tool, const std::string& html);
    void HideTip();
    // Shows a tip at once: the icon beside the string table's text.
    void ShowTipAt(QPoint clientPoint, unsigned stringId, int iconId, int iconWidth, int iconHeight);
    // How long a tip stays; index 2 is the only delay the program sets.
    void SetTipDelay(int index, int milliseconds);
    void SetHyperlinkCallback(HyperlinkCallback callback) { m_hyperlink = std::move(callback); }

    void SetOptions(unsigned options) { m_look.options = options; }
    void SetBackgroundEffect(int effect, int granularity);
    void SetTranslucency(int percent);
    void SetDropShadow(int offsetX, int offsetY, int darkness, bool gradient, int depthX, int depthY);
    void SetSizeEntry(int index, int value);
    [[nodiscard]] const Look& GetLook() const { return m_look; }

    [[nodiscard]] bool IsTipVisible() const;
    // The rich text the shown (or last shown) tip holds.
    [[nodiscard]] QString ShownText() const;

    // The tip subset as Qt rich text: the known tags are translated and
    // everything else is escaped, so a tag inside a file name or description
    // from another member shows as text.
    static QString ToRichText(const std::string& html);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowText(const QPoint& globalPosition, std::string html);

    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_tool;
    std::string m_toolText;
    std::unique_ptr<QLabel> m_tip;
    QTimer* m_hideTimer = nullptr;
    bool m_notifyParent = false;
    DisplayHandler m_displayHandler;
    HyperlinkCallback m_hyperlink;
    int m_stayMs = 5000;
    Look m_look;
};

// The common look of the program's tool-tips.
void SetupToolTip(CPPToolTip& tip);
