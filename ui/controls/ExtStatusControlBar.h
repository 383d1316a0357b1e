#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

// Pane styles of the status bar.
inline constexpr unsigned SBPS_NOBORDERS = 0x00000100;
inline constexpr unsigned SBPS_POPOUT = 0x00000200;
inline constexpr unsigned SBPS_DISABLED = 0x04000000;
inline constexpr unsigned SBPS_STRETCH = 0x08000000;

struct StatusPaneInfo {
    unsigned id = 0;
    int width = 0;
    unsigned style = 0;
    QString text;
};

// The main window's status bar: panes by id with texts, each of which can
// carry child controls (an animation, an icon, a link) that the bar keeps
// laid out over their panes.
class CExtStatusControlBar : public QWidget {
public:
    explicit CExtStatusControlBar(QWidget* parent = nullptr);
    // Controls still there are hidden, and destroyed when they asked for it.
    ~CExtStatusControlBar() override;

    // One pane per id, each 100 pixels wide without style.
    void SetIndicators(const std::vector<unsigned>& ids);
    void SetSizeGrip(bool grip) { m_sizeGrip = grip; }
    int CommandToIndex(unsigned id) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    // The pane's rectangle in the bar (right and bottom exclusive, as QRect sizes).
    QRect GetItemRect(int index) const;

    [[nodiscard]] bool AttachPaneControl(QWidget* control, unsigned paneId, bool autoDestroy);
    [[nodiscard]] bool ReadPaneData(int index, StatusPaneInfo& info) const;
    [[nodiscard]] bool WritePaneData(int index, const StatusPaneInfo& info);
    void ResizePane(int index, int width);
    void EnablePaneControls(int index, bool enable);
    void LayoutPaneControls();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PaneControl {
        QPointer<QWidget> window;
        unsigned paneId;
        bool autoDestroy;
    };

    std::vector<StatusPaneInfo> m_panes;
    std::vector<PaneControl> m_controls;
    bool m_sizeGrip = false;
};
