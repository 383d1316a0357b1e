/*
 * Lets the member decide which private albums one contact or one group may see. The constructor
 * registers the template and looks up the name, CreateDlgItem builds the trees, frames and
 * preview, and OnInitDialog fills them and connects their signals. Adding and removing work on the
 * granted tree alone; its top-level albums are handed to CommitContactPermissions when OK is
 * pressed. The mode decides how the guid is read, what the granted tree shows and whether the tree
 * for access via groups is visible.
 */
#include "ui/people/windows/ContactPermissionDlg.h"

#include "app/services/StringResource.h"
#include "app/services/windows/StaticThumbPreview.h"
#include "core/text/ContactStringIds.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DbCall.h"
#include "database/people/ContactCmds.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/requests/ContactHelpers.h"
#include "ui/albums/AlbumTreeModel.h"
#include "ui/albums/windows/AlbumTreeCtrl.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MenuResource.h"
#include "ui/people/ContactPermissions.h"

#include <QContextMenuEvent>
#include <QLabel>

#include <mutex>
#include <vector>

namespace {

constexpr int kLocalFrame = 4085;
constexpr int kPermissionBanner = 16045;
// Only the private albums, sub-albums dimmed.
constexpr int kTreeFlags = CAlbumTreeModel::kPrivateGroup | CAlbumTreeModel::kDimSubAlbums;

// Called while the base-class arguments are evaluated, so the template is registered before
// CVadroDlg receives its id.
int PermissionTemplate()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        using K = DlgItemKind;
        using D = CContactPermissionDlg;
        RegisterDialogTemplate(
            {D::kTemplateId, "Manage Album Permissions", 400, 280,
             {
                 {D::kLine, K::Static, "", 7, 4, 386, 10, 0},
                 {kLocalFrame, K::Custom, "Local albums:", 7, 16, 150, 150, 0},
                 {D::kLocalTree, K::Custom, "", 14, 28, 136, 132, 0},
                 {D::kAddAlbum, K::OwnerDrawButton, "&Add Selected Album >>", 161, 48, 52, 40, 0},
                 {D::kRemoveAlbum, K::OwnerDrawButton, "<< &Remove Selected Album", 161, 94, 52, 40, 0},
                 {D::kGrantedFrame, K::Custom, "", 217, 16, 176, 74, 0},
                 {D::kGrantedTree, K::Custom, "", 224, 28, 162, 56, 0},
                 {D::kViaGroupsFrame, K::Custom, "Albums contact has access to via their groups:", 217, 92, 176, 74, 0},
                 {D::kViaGroupsTree, K::Custom, "", 224, 104, 162, 56, 0},
                 {D::kPreview, K::Custom, "", 7, 170, 270, 86, 0},
                 {IDOK, K::OwnerDrawButton, "OK", 289, 262, 50, 14, 0},
                 {IDCANCEL, K::OwnerDrawButton, "Cancel", 343, 262, 50, 14, 0},
             }});
        RegisterMenuResource({D::kContextMenu, {MenuPopup("Albums", {MenuItem("&Add Album", D::kMenuAddAlbum),
                                                                      MenuItem("&Remove Album", D::kMenuRemoveAlbum)})}});
    });
    return CContactPermissionDlg::kTemplateId;
}

std::string GroupName(const std::string& groupGuid)
{
    // A call that yields no value gives an empty name, which leaves only the name in the heading
    // line blank.
    return DB_Call([&groupGuid](CLiveDB& database) {
               CT_DistributionGroupList group;
               CGetGroupFromGuidCmd read(groupGuid, &group);
               (void)read.Execute(database);
               return group.GroupName.GetValue();
           })
        .value_or(std::string());
}

// Takes the direct children only: an album A with sub-albums B and C yields just A. An empty group
// yields an empty list.
std::vector<std::string> TopAlbums(const AlbumNode& privateGroup)
{
    std::vector<std::string> albums;
    for (const AlbumNode& top : privateGroup.children)
        albums.push_back(top.guid);
    return albums;
}

} // namespace

// permitGuid is a group's guid in kGroup mode and a contact's otherwise; the name is looked up to
// match and kept for the heading set in OnInitDialog.
CContactPermissionDlg::CContactPermissionDlg(const std::string& permitGuid, Mode mode, QWidget* parent)
    : CVadroDlg(PermissionTemplate(), parent, IDS_PERMISSIONS_BANNER, kPermissionBanner), m_permitGuid(permitGuid),
      m_mode(mode), m_name(mode == kGroup ? GroupName(permitGuid) : GetContactDisplayName(permitGuid))
{
    OnCommandId(kAddAlbum, [this] { OnAdd(); });
    OnCommandId(kRemoveAlbum, [this] { OnRemove(); });
    OnCommandId(IDOK, [this] { OnOk(); });
    OnCommandId(IDCANCEL, [this] { reject(); });
}

CContactPermissionDlg::~CContactPermissionDlg() = default;

QWidget* CContactPermissionDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // The trees, the preview and the granted frame are Custom items too, so their ids must be
    // tested before the general Custom case below, which would turn them into plain group frames.
    if (item.id == kLocalTree || item.id == kGrantedTree || item.id == kViaGroupsTree)
        return new CAlbumTreeCtrl(Theme());
    if (item.id == kPreview)
        return CStaticThumbPreview::CreateOverCurrentSource(Theme(), 4, 2, 6, 8);
    // The caption depends on the mode, so the template leaves it empty. m_mode is already set
    // here, because a call from the base constructor could not reach this override.
    if (item.id == kGrantedFrame) {
        std::string caption;
        const std::string who =
            StringFromResource(m_mode == kGroup ? IDS_PERMISSIONS_GROUP : IDS_PERMISSIONS_CONTACT);
        (void)LoadFormatString(caption, IDS_PERMISSIONS_ALBUMS_OF, who.c_str());
        return MakeGroupFrame(QString::fromStdString(caption));
    }
    if (item.kind == DlgItemKind::Custom)
        return MakeGroupFrame(QString::fromStdString(item.text));
    if (item.id == kAddAlbum || item.id == kRemoveAlbum) {
        // Narrow and tall between the trees: the captions wrap.
        auto* const button = new CVadroButton(Theme(), 1);
        button->setText(QString::fromStdString(item.text));
        button->SetWordWrap(true);
        return button;
    }
    return CVadroDlg::CreateDlgItem(item);
}

// This and the next two accessors dereference the control without a test, so they may be called
// only once the controls exist. The static_cast holds because CreateDlgItem makes a CAlbumTreeCtrl
// for each of the three ids.
CAlbumTreeCtrl& CContactPermissionDlg::LocalTree() const
{
    return *static_cast<CAlbumTreeCtrl*>(GetDlgItem(*this, kLocalTree));
}

CAlbumTreeCtrl& CContactPermissionDlg::GrantedTree() const
{
    return *static_cast<CAlbumTreeCtrl*>(GetDlgItem(*this, kGrantedTree));
}

CAlbumTreeCtrl& CContactPermissionDlg::ViaGroupsTree() const
{
    return *static_cast<CAlbumTreeCtrl*>(GetDlgItem(*this, kViaGroupsTree));
}

CStaticThumbPreview* CContactPermissionDlg::Preview() const
{
    // The control may be absent, and dynamic_cast passes a null on as null, so callers test the
    // result.
    return dynamic_cast<CStaticThumbPreview*>(GetDlgItem(*this, kPreview));
}

bool CContactPermissionDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    (void)LocalTree().ShowOwnAlbums(kTreeFlags);
    std::string line;
    (void)LoadFormatString(line, IDS_PERMISSIONS_OF, m_name.c_str());
    qobject_cast<QLabel*>(GetDlgItem(*this, kLine))->setText(QString::fromStdString(line));
    CStaticThumbPreview* const preview = Preview();
    // A group has a single list of grants. The third tree is only hidden, not removed, so the loop
    // further down can still connect it without a test.
    if (m_mode == kGroup) {
        HideDlgItem(kViaGroupsFrame);
        HideDlgItem(kViaGroupsTree);
        (void)GrantedTree().ShowGroupAlbums(kTreeFlags, m_permitGuid);
        // The preview takes the room of the hidden frame: one row of six.
        QRect wide = GetDlgItemRect(kPreview);
        // In template units the preview grows from 7..277 to 7..393, since the hidden frame ends
        // at 217 + 176.
        wide.setRight(GetDlgItemRect(kViaGroupsFrame).right());
        MoveDlgItem(kPreview, wide);
        if (preview)
            preview->SetGrid(6, 1, 6, 8);
    } else {
        (void)GrantedTree().ShowContactAlbums(kTreeFlags, m_permitGuid, ContactAccessMode::DirectOnly);
        (void)ViaGroupsTree().ShowContactAlbums(kTreeFlags, m_permitGuid, ContactAccessMode::GroupsOnly);
    }
    if (preview)
        preview->SetAlbum({});
    // Connected after the trees are filled, so filling them does not run these slots; the
    // UpdateControls call at the end sets the first button state.
    for (CAlbumTreeCtrl* tree : {&LocalTree(), &GrantedTree()})
        connect(tree, &QTreeWidget::currentItemChanged, this, [this] { UpdateControls(); });
    // The preview shows the album last selected in any of the trees.
    for (CAlbumTreeCtrl* tree : {&LocalTree(), &GrantedTree(), &ViaGroupsTree()})
        connect(tree, &QTreeWidget::currentItemChanged, this, [this, tree] {
            if (CStaticThumbPreview* const shown = Preview())
                shown->SetAlbum(tree->GetSelectedAlbumGuid());
        });
    // A double click takes the same way as the buttons; on a sub-album the tests in OnAdd and
    // OnRemove make it do nothing.
    connect(&LocalTree(), &QTreeWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(&GrantedTree(), &QTreeWidget::itemDoubleClicked, this, [this] { OnRemove(); });
    UpdateControls();
    return true;
}

void CContactPermissionDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // childAt returns the innermost widget, usually the tree's viewport rather than the tree
    // itself, hence the isAncestorOf tests. It is null where no child lies under the pointer.
    QWidget* const over = childAt(event->pos());
    const bool overLocal = over != nullptr && (over == &LocalTree() || LocalTree().isAncestorOf(over));
    const bool overGranted = over != nullptr && (over == &GrantedTree() || GrantedTree().isAncestorOf(over));
    if (!overLocal && !overGranted)
        return;
    CContextMenu menu(this, kContextMenu, event->globalPos());
    // The menu is registered with both items; the one that does not fit the tree is taken out,
    // leaving Add over the local tree and Remove over the granted one.
    menu.RemoveItem(overLocal ? kMenuRemoveAlbum : kMenuAddAlbum);
    // Enabled by the tree's selection, with the same test as the buttons, not by the spot that was
    // clicked.
    menu.EnableItem(kMenuAddAlbum, LocalTree().IsTopLevelAlbumSelected());
    menu.EnableItem(kMenuRemoveAlbum, GrantedTree().IsTopLevelAlbumSelected());
    switch (menu.Track()) {
    case kMenuAddAlbum:
        OnAdd();
        break;
    case kMenuRemoveAlbum:
        OnRemove();
        break;
    default:
        break;
    }
}

// Each button follows its own tree: Add needs a top-level album selected on the left, Remove one
// in the granted tree. A selected sub-album leaves the button disabled.
void CContactPermissionDlg::UpdateControls()
{
    EnableDlgItem(kAddAlbum, LocalTree().IsTopLevelAlbumSelected());
    EnableDlgItem(kRemoveAlbum, GrantedTree().IsTopLevelAlbumSelected());
}

// Reached from the button, a double click and the context menu, so it tests the selection itself
// instead of relying on the button's state.
void CContactPermissionDlg::OnAdd()
{
    // Sub-albums follow their top-level album.
    if (LocalTree().IsTopLevelAlbumSelected())
        GrantedTree().AddAlbum(LocalTree().GetSelectedAlbumGuid());
    UpdateControls();
}

// Changes the tree only; the stored permissions are not touched until OnOk.
void CContactPermissionDlg::OnRemove()
{
    if (GrantedTree().IsTopLevelAlbumSelected())
        GrantedTree().RemoveAlbum(GrantedTree().GetSelectedAlbumGuid());
    UpdateControls();
}

// Passes on the whole list of granted top-level albums, not the differences since the dialog was
// opened.
void CContactPermissionDlg::OnOk()
{
    (void)CommitContactPermissions(m_permitGuid, m_mode == kGroup, TopAlbums(GrantedTree().GetPrivateSnapshot()));
    accept();
}

int OpenContactPermissions(QWidget* parent, const std::string& permitGuid, bool isGroup)
{
    CContactPermissionDlg dialog(permitGuid, isGroup ? CContactPermissionDlg::kGroup : CContactPermissionDlg::kContact,
                                 parent);
    return RunModal(dialog);
}
