#pragma once

#include "app/WorkspacePane.h"
#include "app/services/MainPaneHost.h"
#include "ui/controls/WinMgr.h"
#include "ui/controls/WinMgrClient.h"

#include <QPixmap>
#include <QWidget>

#include <array>
#include <vector>

class CAlbumPane;
class CCollapsibleSizerBar;
class CContactPane;
class CPaneContainer;
class UiTheme;

// The main window's three columns above the activity pane: the album pane
// and the contact pane, each in a container beside a collapsible splitter
// bar, and the workspace pane in the middle, which takes the width the side
// columns leave. A side column is 200 to 450 pixels wide, or a strip of 20
// to 32 pixels while collapsed.
class CLiveMainPane : public QWidget, public IWinMgrClient, public IMainPaneHost {
public:
    static constexpr int kSideMinimum = 200;
    static constexpr int kSideMaximum = 450;
    static constexpr int kCollapsedWidth = 20;
    static constexpr int kBarWidth = 12;
    static constexpr int kMargin = 8;
    static constexpr int kSideMinimumHeight = 320;

    // The factory makes the workspace's main container pane (see
    // CWorkspacePane); without one the workspace holds an empty window.
    explicit CLiveMainPane(const UiTheme& theme, CWorkspacePane::ContainerFactory containerFactory = {});
    ~CLiveMainPane() override;

    // Makes the columns as a visible child of the parent; false when a pane
    // could not be made.
    [[nodiscard]] bool Create(QWidget* parent, int id);

    // View menu commands.
    void ToggleAlbumPane();
    void ToggleContactPane();
    void HideSidePanes();
    void ShowSidePanes();

    CAlbumPane* GetAlbumPane() const { return m_albumPane; }
    CContactPane* GetContactPane() const { return m_contactPane; }
    CWorkspacePane* GetWorkspacePane() override { return m_workspace; }
    CPaneContainer& AlbumContainer() const { return *m_albumContainer; }
    CPaneContainer& ContactContainer() const { return *m_contactContainer; }
    CCollapsibleSizerBar& AlbumBar() const { return *m_albumBar; }
    CCollapsibleSizerBar& ContactBar() const { return *m_contactBar; }
    CWinMgr& WinMgr() { return m_winMgr; }

    QRect GetBackgroundRect() const override;
    bool OnWinMgr(int id, LayoutNotify& notify) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Side {
        CPaneContainer* container;
        CCollapsibleSizerBar* bar;
    };
    std::array<Side, 2> Sides() const;
    bool TabStepsThePictures() const;

    const UiTheme& m_theme;
    std::vector<LayoutEntry> m_table;
    CWinMgr m_winMgr;
    CWorkspacePane::ContainerFactory m_containerFactory;
    CAlbumPane* m_albumPane = nullptr;
    CContactPane* m_contactPane = nullptr;
    CPaneContainer* m_albumContainer = nullptr;
    CPaneContainer* m_contactContainer = nullptr;
    CWorkspacePane* m_workspace = nullptr;
    CCollapsibleSizerBar* m_albumBar = nullptr;
    CCollapsibleSizerBar* m_contactBar = nullptr;
    // The collapsed strips' icons, loaded when first drawn.
    QPixmap m_albumStripIcon;
    QPixmap m_contactStripIcon;
};
