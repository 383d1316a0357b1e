#pragma once

#include "core/live/RefCounted.h"
#include "ui/controls/CtlColor.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBitmapTabCtrl;
class CLiveEvent;
class CVadroButton;
class QListWidget;
class QListWidgetItem;
class UiTheme;
namespace platform {
class QtMessageTarget;
}

// One node of the package placement tree as the activity pane sees it.
struct ActivityPlacement {
    int id = 0;
    int order = 0;
    std::string name;
    std::vector<int> packages; // collection ids
    std::vector<int> children; // placement ids
};

// One installed package as the activity pane shows it.
struct ActivityPackage {
    std::string friendlyName;
    std::uint16_t displayOrder = 0;
    QPixmap icon; // null when the package has no icon
    // The picture is a large bitmap (its black is transparent), shown on
    // the list's wide images; else an icon on the 48 x 48 ones.
    bool wide = false;
};

// The package side the pane stands on (the package manager lives above
// this layer): placements (-1 is the root), packages and their actions.
class IActivitySource {
public:
    virtual ~IActivitySource() = default;
    [[nodiscard]] virtual std::optional<ActivityPlacement> GetPlacement(int id) const = 0;
    // None when the package is gone.
    [[nodiscard]] virtual std::optional<ActivityPackage> GetPackage(int collectionId) const = 0;
    virtual void RunAction(int collectionId, const std::string& action) = 0;
    // The package collection's change event; null while there is none.
    [[nodiscard]] virtual RefPtr<CLiveEvent> GetChangeEvent() = 0;
};

// The strip at the bottom of the main window: the children of the
// "activities" placement as tabs, and under them a one-row list of the shown
// placement's sub-placements and packages. A click on a package runs its
// "DoubleClick" action, a double click on a sub-placement opens it, a tab
// goes back to its placement. Collapsed, only the tab strip shows.
class CActivityPane : public QWidget, public ICtlColorOwner {
    Q_OBJECT

public:
    static constexpr int kTabsId = 10;
    static constexpr int kListId = 11;
    static constexpr int kCollapseId = 12;
    // The list's pictures: 48 x 48 icons, or the wide pictures of large
    // bitmaps.
    static constexpr QSize kSmallImage{48, 48};
    static constexpr QSize kWideImage{500, 48};
    // How far apart the items of a row of several stand.
    static constexpr int kDefaultSpacing = 75;

    explicit CActivityPane(const UiTheme& theme, IActivitySource& source, QWidget* parent = nullptr);
    ~CActivityPane() override;

    // 30 collapsed, 115 expanded: both the least and the most height.
    [[nodiscard]] int GetDesiredHeight() const { return m_collapsed ? 30 : 115; }
    [[nodiscard]] bool IsCollapsed() const { return m_collapsed; }
    void SetCollapsed(bool collapsed);
    void SelectTabByName(const std::string& name);
    // The package collection's change event, which the pane subscribes to
    // when it is made: [10, n, n placement ids] when placements changed;
    // other kinds change nothing here.
    void OnPackagesChanged(const std::vector<int>& args);
    // The collapse button sits on the top colour of the panes' gradient.
    std::optional<QBrush> OnCtlColorButton(QWidget& button) override;

    [[nodiscard]] CBitmapTabCtrl& Tabs() const { return *m_tabs; }
    [[nodiscard]] QListWidget& List() const { return *m_list; }
    [[nodiscard]] const std::deque<int>& NavigationStack() const { return m_stack; }

signals:
    // The pane's height changed: the owner lays it out again.
    void DesiredHeightChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] bool FindActivitiesRoot();
    [[nodiscard]] std::optional<int> LoadTabs();
    void Populate(bool full);
    // Puts the list's items in one row: a lone item in the middle, several
    // centred at the default spacing.
    void ArrangeItems();
    void ClearList();
    // The list shows the wide pictures, or the small ones.
    void UseWideImages(bool wide);
    void OnItemActivated(QListWidgetItem* item, bool doubleClick);
    void OnTabClicked(std::uint32_t placementId);
    void LayoutChildren();
    [[nodiscard]] bool HasItem(std::int32_t itemData) const;
    void SubscribeChanges();

    const UiTheme& m_theme;
    IActivitySource& m_source;
    std::unique_ptr<CBitmapTabCtrl> m_tabs;
    std::unique_ptr<QListWidget> m_list;
    std::unique_ptr<CVadroButton> m_collapse;
    // A placement's picture, small and wide: its item shows the one of the
    // list's present size.
    QIcon m_placementImage;
    int m_activitiesId = 0;
    std::deque<int> m_stack;
    bool m_collapsed = false;
    RefPtr<CLiveEvent> m_changes;
    std::shared_ptr<platform::QtMessageTarget> m_window;
    std::uint32_t m_changesCookie = 0;
};
