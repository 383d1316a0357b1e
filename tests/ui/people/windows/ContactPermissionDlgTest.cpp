/*
 * Drives the album permissions dialog as a user would: a test opens it on a contact or a group,
 * selects albums in its trees, sends commands and then reads back the trees, the stored permit
 * rows and the recorded shares. Changes live in the dialog's trees until OK writes them, so
 * PermitRows is compared on both sides of the button. The fixture holds one dialog at a time in
 * m_dialog; Enabled and RightClick act on that one, so Open has to run before them.
 */
#include "app/services/windows/StaticThumbPreview.h"
#include "core/runtime/CurrentInstance.h"
#include "imaging/windows/ModalRunner.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/support/windows/RecordingThumbSource.h"
#include "tests/ui/people/GroupsFixture.h"
#include "ui/albums/windows/AlbumTreeCtrl.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/people/windows/ContactPermissionDlg.h"

#include <QAction>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// The top-level albums a tree shows under its private group.
std::vector<std::string> Tops(CAlbumTreeCtrl& tree)
{
    // Only direct children are read, so an expanded sub-album does not show up here. The
    // snapshot's order is kept, and the tests compare it exactly.
    std::vector<std::string> guids;
    for (const AlbumNode& top : tree.GetPrivateSnapshot().children)
        guids.push_back(top.guid);
    return guids;
}

class ContactPermissionDlgTest : public GroupsFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        GroupsFixture::SetUp();
    }
    // InitDialog is called by hand because no modal loop runs here. A second Open builds the new
    // dialog, then destroys the old one, so references and pointers taken from the earlier dialog
    // must not be used afterwards.
    CContactPermissionDlg& Open(const std::string& permit, CContactPermissionDlg::Mode mode)
    {
        m_dialog = std::make_unique<CContactPermissionDlg>(permit, mode, nullptr);
        m_dialog->InitDialog();
        return *m_dialog;
    }
    bool Enabled(int id) const { return GetDlgItem(*m_dialog, id)->isEnabled(); }
    // A right click on the tree: the items offered ("(off)" when disabled),
    // and the command chosen.
    std::vector<std::string> RightClick(const QWidget& tree, int choose)
    {
        std::vector<std::string> offered;
        // The runner replaces the popup's own loop: it notes the items and returns the chosen
        // action at once. A disabled action is returned as well if its id matches, so a test can
        // try to choose one. The previous runner is kept and put back below, because this lambda
        // refers to locals that end with the call.
        const PopupMenuRunner previous = SetPopupMenuRunner([&](QMenu& popup, QPoint) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* action : popup.actions()) {
                offered.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
                if (action->data().toInt() == choose)
                    chosen = action;
            }
            return chosen;
        });
        // geometry() is in the coordinates of the tree's parent, and the event goes to the dialog,
        // not to the tree. The point therefore fits only controls that are direct children of the
        // dialog.
        const QPoint at = tree.geometry().center();
        // sendEvent returns after the handler has run, so the list is complete when it is
        // returned. It stays empty if the click opens no menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_dialog->mapToGlobal(at));
        (void)QCoreApplication::sendEvent(m_dialog.get(), &event);
        (void)SetPopupMenuRunner(previous);
        return offered;
    }

    std::unique_ptr<CContactPermissionDlg> m_dialog;
};

// A contact who sees album B only through his group: the local tree holds
// the private albums only, the "via groups" tree shows B; a sub-album cannot
// be granted on its own; the album granted on OK is stored and told.
TEST_F(ContactPermissionDlgTest, AContactIsGrantedATopLevelAlbumOnOk)
{
    CContactPermissionDlg& dialog = Open(kContact2, CContactPermissionDlg::kContact);
    EXPECT_EQ(qobject_cast<QLabel*>(GetDlgItem(dialog, CContactPermissionDlg::kLine))->text().toStdString(),
              "Manage the permissions of user2");
    EXPECT_EQ(Tops(dialog.LocalTree()), (std::vector<std::string>{kPrivateTop, kSecondTop}))
        << "the public album is never listed";
    // kPrivateTop reaches this contact through the group alone, so it is missing from the tree of
    // his own grants and appears in the one checked next.
    EXPECT_TRUE(Tops(dialog.GrantedTree()).empty());
    EXPECT_EQ(Tops(dialog.ViaGroupsTree()), std::vector<std::string>{kPrivateTop});
    EXPECT_FALSE(dialog.ViaGroupsTree().isHidden());

    dialog.LocalTree().ExpandAlbum(kPrivateTop);
    ASSERT_EQ(dialog.LocalTree().SelectAlbum(kSub), 1);
    EXPECT_FALSE(Enabled(CContactPermissionDlg::kAddAlbum)) << "a sub-album follows its top album";
    // Called directly, past the disabled button: the handler itself has to refuse a sub-album, not
    // just the button state.
    dialog.OnAdd();
    EXPECT_TRUE(Tops(dialog.GrantedTree()).empty());

    ASSERT_EQ(dialog.LocalTree().SelectAlbum(kSecondTop), 1);
    EXPECT_TRUE(Enabled(CContactPermissionDlg::kAddAlbum));
    (void)dialog.OnCommand(CContactPermissionDlg::kAddAlbum);
    EXPECT_EQ(Tops(dialog.GrantedTree()), std::vector<std::string>{kSecondTop});
    EXPECT_EQ(PermitRows(), (std::vector<std::string>{"B:1:C", "B:3:G"})) << "nothing before OK";

    (void)dialog.OnCommand(IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Granting kSecondTop to kContact2 adds the one row "E:2:C"; the two rows that were there
    // before stay as they were.
    EXPECT_EQ(PermitRows(), (std::vector<std::string>{"B:1:C", "B:3:G", "E:2:C"}));
    EXPECT_EQ(m_shares.told, std::vector<std::string>{kContact2 + "@" + kSecondTop});
    EXPECT_EQ(m_notifier.notices, 1);
}

// A group's dialog has no "via groups" tree; Cancel after a removal keeps
// every row, OK after it leaves the group none, and nobody is told.
TEST_F(ContactPermissionDlgTest, AGroupLosesItsAlbumOnlyOnOk)
{
    // Cancel has to come first. It leaves the stored rows alone, so the OK round starts from the
    // same state; in the other order the second round would find no granted album and stop at the
    // ASSERT on the granted tree.
    for (int button : {IDCANCEL, IDOK}) {
        CContactPermissionDlg& dialog = Open(kGroup, CContactPermissionDlg::kGroup);
        EXPECT_EQ(qobject_cast<QLabel*>(GetDlgItem(dialog, CContactPermissionDlg::kLine))->text().toStdString(),
                  "Manage the permissions of Family");
        // isHidden reads the tree's own flag. isVisible would be false in any case, since the
        // dialog itself is not shown in this test.
        EXPECT_TRUE(dialog.ViaGroupsTree().isHidden());
        EXPECT_TRUE(GetDlgItem(dialog, CContactPermissionDlg::kViaGroupsFrame)->isHidden());
        ASSERT_EQ(Tops(dialog.GrantedTree()), std::vector<std::string>{kPrivateTop});
        // Nothing is selected yet, so there is nothing to remove; selecting the album below
        // enables the button.
        EXPECT_FALSE(Enabled(CContactPermissionDlg::kRemoveAlbum));
        ASSERT_EQ(dialog.GrantedTree().SelectAlbum(kPrivateTop), 1);
        EXPECT_TRUE(Enabled(CContactPermissionDlg::kRemoveAlbum));
        (void)dialog.OnCommand(CContactPermissionDlg::kRemoveAlbum);
        EXPECT_TRUE(Tops(dialog.GrantedTree()).empty());
        (void)dialog.OnCommand(button);
        // The group's row is "B:3:G". After Cancel both rows remain, after OK only the contact's
        // "B:1:C" is left.
        const std::vector<std::string> rows =
            button == IDOK ? std::vector<std::string>{"B:1:C"} : std::vector<std::string>{"B:1:C", "B:3:G"};
        EXPECT_EQ(PermitRows(), rows);
    }
    EXPECT_TRUE(m_shares.told.empty());
    // One notice for the two rounds together: OK sends it, Cancel sends none.
    EXPECT_EQ(m_notifier.notices, 1);
}

// The preview shows the album last selected in any tree: two rows of four
// for a contact; a group's takes the room of the hidden tree, one row of six.
TEST_F(ContactPermissionDlgTest, ThePreviewFollowsTheSelectedAlbum)
{
    RecordingThumbSource source;
    // Made current before Open, so that the dialog finds the source when it sets up its preview.
    const CurrentInstance<IThumbPreviewSource>::Scope current(source);
    CContactPermissionDlg& dialog = Open(kContact2, CContactPermissionDlg::kContact);
    CStaticThumbPreview* const preview = dialog.Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->Cells().size(), 8U);
    EXPECT_EQ(preview->Cells()[0]->GetPicture(), nullptr) << "nothing selected yet";
    ASSERT_EQ(dialog.LocalTree().SelectAlbum(kSecondTop), 1);
    // The key of a picture is the album's GUID and a number, so the first cell tells which album
    // is on show.
    EXPECT_EQ(RecordingThumbSource::KeyOf(preview->Cells()[0]->GetPicture()), kSecondTop + "-1");
    // The selection in the local tree is not cleared first: the latest selection wins, whichever
    // tree it is made in.
    ASSERT_EQ(dialog.ViaGroupsTree().SelectAlbum(kPrivateTop), 1);
    EXPECT_EQ(RecordingThumbSource::KeyOf(preview->Cells()[0]->GetPicture()), kPrivateTop + "-1");
    // Copied as a number now, because the next Open destroys this dialog and its preview.
    const int contactWidth = preview->width();

    CContactPermissionDlg& group = Open(kGroup, CContactPermissionDlg::kGroup);
    ASSERT_NE(group.Preview(), nullptr);
    EXPECT_EQ(group.Preview()->Cells().size(), 6U);
    EXPECT_GT(group.Preview()->width(), contactWidth);
    // The frame is hidden for a group but keeps its geometry, so its right edge still tells how
    // far the preview should reach.
    EXPECT_EQ(group.Preview()->geometry().right(),
              GetDlgItem(group, CContactPermissionDlg::kViaGroupsFrame)->geometry().right());
    ASSERT_EQ(group.GrantedTree().SelectAlbum(kPrivateTop), 1);
    EXPECT_EQ(RecordingThumbSource::KeyOf(group.Preview()->Cells()[0]->GetPicture()), kPrivateTop + "-1");
}

// Each tree's right-click menu offers its own command only.
TEST_F(ContactPermissionDlgTest, EachTreesContextMenuOffersItsOwnCommand)
{
    CContactPermissionDlg& dialog = Open(kContact2, CContactPermissionDlg::kContact);
    dialog.show();
    EXPECT_EQ(RightClick(dialog.LocalTree(), CContactPermissionDlg::kMenuAddAlbum),
              std::vector<std::string>{"&Add Album (off)"}) << "no album selected";
    ASSERT_EQ(dialog.LocalTree().SelectAlbum(kSecondTop), 1);
    EXPECT_EQ(RightClick(dialog.LocalTree(), CContactPermissionDlg::kMenuAddAlbum),
              std::vector<std::string>{"&Add Album"});
    // Of the two clicks above, the one on the disabled item granted nothing and the one on the
    // enabled item granted kSecondTop.
    ASSERT_EQ(Tops(dialog.GrantedTree()), std::vector<std::string>{kSecondTop});
    ASSERT_EQ(dialog.GrantedTree().SelectAlbum(kSecondTop), 1);
    EXPECT_EQ(RightClick(dialog.GrantedTree(), CContactPermissionDlg::kMenuRemoveAlbum),
              std::vector<std::string>{"&Remove Album"});
    EXPECT_TRUE(Tops(dialog.GrantedTree()).empty());
    EXPECT_TRUE(RightClick(*GetDlgItem(dialog, CContactPermissionDlg::kLine), 0).empty()) << "elsewhere no menu";
    dialog.reject();
}

} // namespace
