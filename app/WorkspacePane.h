#pragma once

#include "app/services/WorkspaceHost.h"
#include "ui/controls/CtlColor.h"
#include "ui/controls/WinMgr.h"
#include "ui/controls/WinMgrClient.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CLiveThumbObject;
class CSearchPane;
class CSegmentedTitleWnd;
class CVadroButton;
class IMainContainerPane;
class UiTheme;

// The middle column of the main window, top to bottom: the "Search",
// "Share" and "Settings" buttons, the search pane, the title strip, the main
// container pane and the "Twinspot (tm)", "Download" and "Filter" buttons.
// The buttons act on the files selected in the container pane; the idle step
// enables them.
class CWorkspacePane : public QWidget, public IWinMgrClient, public IWorkspaceHost, public ICtlColorOwner {
public:
    // Makes the main container pane as a child of the workspace. The pane may
    // implement IMainContainerPane; an empty window stands in when there is
    // no factory.
    using ContainerFactory = std::function<QWidget*(QWidget* parent)>;

    // What the buttons hand to the album, contact and search subsystems; an
    // action not given does nothing.
    struct Actions {
        std::function<void(const std::string& albumGuid, QWidget* parent)> quickShare;
        // The one selected file, as the thumbnail view's collection holds it.
        std::function<void(CLiveThumbObject& picture)> startTwinspotSearch;
        std::function<void(const std::vector<std::string>& fileKeys)> downloadFiles;
        // The settings menu's download folder items: the folder chooser,
        // and the folder handed to the desktop.
        std::function<void()> chooseDownloadDirectory;
        std::function<void()> openDownloadDirectory;
    };

    // The menus of the "Settings" and "Filter" buttons and their commands.
    static constexpr int kSettingsMenu = 7129;
    static constexpr int kFilterMenu = 7115;
    static constexpr int kIgnoreOwnersCommand = 2115;
    static constexpr int kDiscardFilesCommand = 10126;
    static constexpr int kRemoteSizeCommands[3] = {10173, 10174, 10175};
    static constexpr int kLocalSizeCommands[4] = {10149, 10176, 10151, 10154};
    static constexpr int kSetDirectoryCommand = 10178;
    static constexpr int kOpenDirectoryCommand = 10397;

    explicit CWorkspacePane(const UiTheme& theme, ContainerFactory containerFactory = {});

    // Makes the children as a visible child of the parent; false when the
    // search pane could not be made.
    [[nodiscard]] bool Create(QWidget* parent, int id);
    void SetActions(Actions actions) { m_actions = std::move(actions); }

    // Puts a new main container pane in place of the present one, which is
    // deleted.
    void SetContainerPane(QWidget* pane);
    QWidget* GetMainContainerPane() const { return m_container; }
    // The container pane's view, or null when it has none.
    IMainContainerPane* ContainerView() const;
    CSegmentedTitleWnd* GetTitleStrip() const { return m_title; }
    CSearchPane* GetSearchPane() const { return m_search; }
    // A button by its control id (59663 to 59668), or null.
    CVadroButton* Button(int id) const;

    // The application's idle step: the buttons follow the selection. Never
    // asks for more idle time (answers 0).
    int IdleUpdate(long count);
    void UpdateCommandButtons();
    // Runs a button's command, as its click does.
    void OnCommand(int id);

    void ShowSearchPane() override;
    void SetThumbStyle(int style) override;
    void SetSortBy(int key) override;
    void ShowThumbnailsOrBlank() override;
    void SetTitle(const std::string& title, const std::string& subtitle) override;

    bool OnWinMgr(int id, LayoutNotify& notify) override;
    // The buttons stand on the pane's gradient: the top row on theme brush
    // 5, the bottom row on brush 6.
    std::optional<QBrush> OnCtlColorButton(QWidget& button) override;

    // The filter's steps on keys of the thumbnail view's collection. The
    // checks refuse (with a message) a selection that holds one of the
    // user's own search results; the first file of a confirmed contact ends
    // the owners' check with a hint, allowing it.
    bool CanIgnoreOwners(const std::vector<std::string>& keys);
    // Blocks the owners of the keys' search results, then drops every
    // listed file whose owner is blocked.
    void IgnoreOwners(const std::vector<std::string>& keys);
    bool CanDiscardFiles(const std::vector<std::string>& keys);
    void DiscardFiles(const std::vector<std::string>& keys);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PlaceShareButton();
    void OnSettingsMenu();
    void RunSettingsCommand(int command);
    void OnFilterMenu();
    bool CheckFilterSelection(const std::vector<std::string>& keys, bool contactHint);
    void GetSelectedFileGuids(std::vector<std::string>& keys) const;
    bool ShowsNetworkAlbumFiles() const;

    const UiTheme& m_theme;
    std::vector<LayoutEntry> m_table;
    CWinMgr m_winMgr;
    ContainerFactory m_containerFactory;
    Actions m_actions;
    QWidget* m_container = nullptr;
    CSegmentedTitleWnd* m_title = nullptr;
    CSearchPane* m_search = nullptr;
    std::array<CVadroButton*, 6> m_buttons{};
};
