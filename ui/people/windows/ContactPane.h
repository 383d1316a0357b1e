#pragma once

#include "app/services/windows/PPToolTip.h"
#include "core/live/CollectionSubscriptions.h"
#include "core/live/LiveEvent.h"
#include "core/live/RefCounted.h"
#include "platform/MessageTarget.h"
#include "ui/controls/TitledTreePane.h"
#include "ui/controls/TreeDragDrop.h"
#include "ui/people/ContactTreeModel.h"
#include "ui/people/IContactGroupsView.h"
#include "ui/people/ShareRecipient.h"

#include <QPixmap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CBaseCollection;
class CHeaderInfoCtrl;
class CT_AlbumInfo;
class CT_ContactBaseInfo;
class IToolTipLookups;
class QEvent;
class QMimeData;
class QTreeWidgetItem;

// What the contact pane's commands open in the windows above it; the
// application fills them. An empty one does nothing.
struct ContactPaneActions {
    // The chat window of the contact, brought to the front.
    std::function<void(const std::string& contactGuid)> openChat;
    // "Find and Add Contacts".
    std::function<void(QWidget* parent)> findAndAdd;
    // The group manager, with the group preselected (empty for none).
    std::function<void(QWidget* parent, const std::string& groupGuid)> manageGroups;
    // The album permissions of a contact or of a group.
    std::function<void(QWidget* parent, const std::string& guid, bool group)> privateAccess;
    // The quick share with the album and one recipient listed.
    std::function<void(QWidget* parent, const std::string& albumGuid, const ShareRecipient& recipient)> quickShare;
    // The album's properties.
    std::function<void(QWidget* parent, const CT_AlbumInfo& album)> albumProperties;
    // The album's title and description in the main window's header strip.
    std::function<void(const CT_AlbumInfo& album)> showAlbumInHeader;
    // The contact's profile.
    std::function<void(QWidget* parent, const std::string& guid, const std::string& username,
                       const std::string& alias)>
        viewProfile;
    // The frame's sign-in: whether one is in progress, and its cancel.
    std::function<bool()> isSigningIn;
    std::function<void()> cancelSignIn;
    // Before the commands that work with the network: true when signed in,
    // else the member is offered the sign-in and the command is not run.
    std::function<bool(QWidget* parent)> checkSignedIn;
    // "My Profile..." of the presence menu.
    std::function<void()> showProfileOptions;
    // Whether the main window is the foreground window, and its tray
    // balloon (kind, title, text) for when it is not.
    std::function<bool()> isMainFrameForeground;
    std::function<void(int kind, const std::string& title, const std::string& text)> showTrayBalloon;
    // What the albums' tips name besides the record.
    const IToolTipLookups* toolTipLookups = nullptr;
};

// The contact pane at the right of the main window: its title row ("add"
// fires UI_CONTACTS_ADD, "more" UI_CONTACTS_MORE), the user's own status with
// its presence menu, the inbox header and the contact tree, which mirrors a
// CContactTreeModel that follows the contacts and remote-album collections.
// Opening an online contact asks it for its albums; selecting one of its
// albums browses it. UI thread only.
class CContactPane : public CTitledTreePane, public IContactGroupsView {
public:
    static constexpr int kTitleId = 59668;
    static constexpr int kAddId = 59669;
    static constexpr int kMoreId = 59670;
    static constexpr int kStatusHeaderId = 59671;
    static constexpr int kInboxHeaderId = 59672;
    static constexpr int kTreeId = 59673;
    // The collections' change events and the album list replies.
    static constexpr std::uint32_t kContactsMessage = 1025;
    static constexpr std::uint32_t kRemoteAlbumsMessage = 1026;
    static constexpr std::uint32_t kReplyMessage = 1027;
    // Commands of the menus.
    static constexpr int kChat = 2072;
    static constexpr int kDelete = 2074;
    static constexpr int kAddToContactList = 10061;
    static constexpr int kViewProfile = 10093;
    static constexpr int kPrivateAccess = 10247;
    static constexpr int kFindAndAdd = 10312;
    static constexpr int kManageGroups = 10305;
    static constexpr int kDeleteGroup = 10304;
    static constexpr int kAlbumProperties = 10410;
    static constexpr int kPresenceMenu = 7134;

    explicit CContactPane(const UiTheme& theme, QWidget* parent = nullptr);
    ~CContactPane() override;

    // Fills the tree and follows the collections (either may be null) and
    // the pane's live events while the pane lives.
    void Initialize(CBaseCollection* contacts, CBaseCollection* remoteAlbums);
    void SetActions(ContactPaneActions actions) { m_actions = std::move(actions); }

    // The inbox header tells how many inbox items are unread.
    void RefreshInboxHeader(int unread);
    [[nodiscard]] CHeaderInfoCtrl& InboxHeader() const { return *m_inboxHeader; }
    [[nodiscard]] CHeaderInfoCtrl& StatusHeader() const { return *m_statusHeader; }
    // What a click on the inbox header's link runs, with the pane as the
    // dialog's parent: the application's inbox window.
    void SetInboxOpener(std::function<void(QWidget* parent)> open) { m_openInbox = std::move(open); }
    // The user name and status as the settings hold them.
    void RefreshStatusHeader();

    void RefreshGroups() override;
    // Expands the contact's row and makes sure his album list is asked for
    // (browsing to one of his albums waits for it).
    void ExpandContactItem(const std::string& userGuid);
    void MarkAlbumViewed(CT_AlbumInfo& album);
    // The contact album last selected, or null.
    const CT_AlbumInfo* GetSelectedRemoteAlbum() const;

    const CContactTreeModel& Model() const { return *m_model; }
    CContactTreeModel& Model() { return *m_model; }
    QTreeWidgetItem* RowOf(const ContactTreeItem* item) const;
    static ContactTreeItem* ItemOf(const QTreeWidgetItem* row);
    // The tree again from the model.
    void Rebuild();

    // The context menu of a row (null: the empty area) and its commands.
    void OnContextMenu(QTreeWidgetItem* row);
    void RunCommand(int command, QTreeWidgetItem* row);
    void OnDoubleClick(QTreeWidgetItem* row);
    void OnDeleteKey();
    // Selecting a row (or the focus coming back to it): a contact's album
    // is browsed; the image cache lets go of its decoded pictures.
    void OnSelect(QTreeWidgetItem* row);
    // The presence menu below the status header and its choice.
    void ShowPresenceMenu();
    void RunPresenceCommand(int command);

    // A new inbox item: a notice at the pane with a link to the inbox while
    // the main window is in front, else the tray balloon.
    void OnNewInboxItem();
    [[nodiscard]] const CPPToolTip& InboxNotice() const { return m_inboxNotice; }
    // The inbox window, with the pane as its parent.
    void OpenInbox();

    // The tip's text over a point of the tree's viewport.
    std::string ToolTipTextAt(const QPoint& point) const;
    // Drags over and drops on a row: whether the drag may drop there (its
    // target highlighted), and the drop itself.
    bool OnDragOver(const QMimeData& mime, QTreeWidgetItem* row);
    bool OnDrop(const QMimeData& mime, QTreeWidgetItem* row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The main pane's gradient and a frame round the headers and the tree.
    void paintEvent(QPaintEvent* event) override;
    QRect BackgroundExtent() const override;

private:
    void OnMessage(const platform::Message& message);
    void OnAlbumReply(ArgList& args);
    // The rows below the parent made to mirror the items, reusing each
    // item's row (found by its serial).
    void SyncRows(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<ContactTreeItem>>& items);
    void ShowItem(QTreeWidgetItem* row, const ContactTreeItem& item);
    static int SerialOf(const QTreeWidgetItem* row);
    void OnExpanded(QTreeWidgetItem* row);
    void OnDragStart(QTreeWidgetItem* row);
    void OpenChat(const CT_ContactBaseInfo& contact);
    void DeleteContact(CT_ContactBaseInfo& contact);
    void AddToContactList(CT_ContactBaseInfo& contact);
    void DeleteGroup(const ContactTreeItem& group);
    void FindAndAdd();
    // The sign-in check of the actions; true without one.
    bool IsSignedIn();
    ContactTreeItem* DropTargetOf(const QMimeData& mime, QTreeWidgetItem* row, int* kind) const;
    void OnToolTipDisplay(QPoint& position, std::string& html) const;

    std::unique_ptr<CContactTreeModel> m_model;
    ContactPaneActions m_actions;
    CHeaderInfoCtrl* m_statusHeader;
    CHeaderInfoCtrl* m_inboxHeader;
    std::function<void(QWidget*)> m_openInbox;
    CTreeDragDrop m_dragDrop;
    std::vector<QPixmap> m_images;
    std::shared_ptr<platform::MessageTarget> m_window;
    CCollectionSubscriptions m_subscriptions;
    std::vector<std::uint32_t> m_namedEvents;
    // The reply event of the album lists this pane asks for.
    RefPtr<CLiveEvent> m_result;
    std::optional<std::string> m_selectedAlbum;
    // What the selected row names, to select it again after a rebuild.
    struct RowKey {
        ContactTreeItem::Kind kind = ContactTreeItem::Kind::Root;
        int id = 0;
        std::string groupGuid;
        std::string text;
        friend bool operator==(const RowKey&, const RowKey&) = default;
    };
    static RowKey KeyOf(const QTreeWidgetItem* row);
    std::optional<RowKey> m_selected;
    // A left button pressed on the row already selected (and not the press
    // that brought the focus, which browsed it already): its click browses
    // the row again.
    std::optional<RowKey> m_pressedSelected;
    bool m_focusBrowsed = false;
    bool m_rebuilding = false;
    CPPToolTip m_toolTip;
    CPPToolTip m_inboxNotice;
};
