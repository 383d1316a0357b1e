#include "app/ContainerPaneHost.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/runtime/CurrentInstance.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/windows/ModalRunner.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/FilePropDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/DisplayFileName.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Looks at the properties window as the member would, edits the
// description and presses OK.
class PropertiesLook : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        // Has to come before the lookups below, which read what the controls hold.
        dialog.InitDialog();
        const auto* properties = dynamic_cast<CFilePropDlg*>(&dialog);
        // Another kind of dialog is cancelled with the fields left at their defaults, which the
        // test's expectations reject.
        if (properties == nullptr)
            return IDCANCEL;
        auto* description = qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_FILE_DESCRIPTION));
        name = qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_FILE_NAME))->text().toStdString();
        shown = description->text().toStdString();
        editable = description->isEnabled();
        hasBitrate = GetDlgItem(dialog, IDC_FILE_BITRATE) != nullptr;
        // setText changes a disabled field too, so OK is sent with a different description even
        // where a user could not type one.
        description->setText(QStringLiteral("changed"));
        (void)dialog.OnCommand(IDOK);
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    }

    std::string name;
    std::string shown;
    // Starts as the opposite of what the test expects, as does hasBitrate, so a dialog that never
    // ran cannot pass.
    bool editable = true;
    bool hasBitrate = false;
};

TEST(ContainerPaneHostTest, AnotherMembersFileIsShownAsTheViewHoldsItAndNothingIsWritten)
{
    (void)TestApp();
    CLiveCollectionManager manager;
    // Declared after the manager and before the collection: destruction runs backwards, so the
    // collection goes while this manager is still current.
    const CurrentInstance<CLiveCollectionManager>::Scope managerScope(manager);
    const std::unique_ptr<CSelfManagedCollection> shown(CSelfManagedCollection::Create("RemoteThumbs"));
    const std::string theirs(32, 'E');
    auto* object = new CLiveThumbObject(theirs.c_str());
    auto record = std::make_unique<CT_FileInfo>();
    record->FileGUID.SetValue(theirs);
    record->Name.SetValue("song.mp3");
    record->ContentTypeFlag.SetValue("0002");
    record->Size.SetValue(4000);
    record->Description.SetValue("their words");
    object->AttachRecord(record.release());
    shown->AddObject(object);

    PropertiesLook member;
    const CurrentInstance<IModalRunner>::Scope memberScope(member);
    IContainerPaneHost host;
    EXPECT_EQ(host.ShowFileProperties({theirs}, true), IDCANCEL) << "nothing for the views to follow";
    EXPECT_EQ(member.name, GetDisplayFileName("song.mp3"));
    EXPECT_EQ(member.shown, "their words");
    EXPECT_FALSE(member.editable);
    EXPECT_TRUE(member.hasBitrate) << "the audio layout, from the shown record's type";
}

} // namespace
