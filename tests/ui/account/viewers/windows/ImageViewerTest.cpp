#include "app/services/ServiceSettings.h"
#include "app/services/windows/NavToolBar.h"
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/files/FolderWatcher.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/threads/ThreadRole.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/media/MediaFileCmds.h"
#include "database/tables/PluginFileTypes.h"
#include "database/tables/ContentType.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/PluginPictureDecoder.h"
#include "imaging/PluginPictureService.h"
#include "media/plugins/ImagePlugins.h"
#include "media/plugins/LoadedPluginTypes.h"
#include "platform/image/DecodeWire.h"
#include "platform/image/DecodeWorkerPool.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DngWriter.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LargeJpeg.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/QuietTransferHost.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/ManagedDisplay.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "transfers/TransferManager.h"
#include "ui/account/viewers/ImageRetrieval.h"
#include "ui/account/viewers/ImageRetrievalReport.h"
#include "ui/account/viewers/ImageViewerHost.h"
#include "ui/account/viewers/ViewerCommandIds.h"
#include "ui/account/viewers/windows/FullScreenViewerCtrl.h"
#include "ui/account/viewers/windows/ImageViewer.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/FileInfoPanel.h"
#include "tests/support/NullImageViewerHost.h"
#include "ui/controls/UiTheme.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace tulk::test;

namespace {

namespace C = ViewerCmd;
const std::string kOwner(32, '5');
const std::string kMark(32, 'D');

std::string FileKey(int n)
{
    return std::string(31, 'F') + static_cast<char>('0' + n);
}

class RecordingHost : public tulk::test::NullImageViewerHost {
public:
    void SetTitle(const std::string& text) override { title = text; }
    void SetZoomStatus(const std::string& text) override { zoom = text; }
    void ReturnToThumbnails() override { ++thumbnails; }
    std::vector<std::string> GetEditorNames() const override { return {"Alpha", "Gamma", "Beta"}; }
    void EditWith(int editor, const std::string& path) override { edits.emplace_back(editor, path); }
    void PlayMediaFile(bool isLocal, const std::string&, const std::string& fileGuid) override
    {
        played.emplace_back(isLocal, fileGuid);
    }
    bool IsSignedIn() const override { return true; }
    void StartFindAlike(CLiveThumbObject& picture) override
    {
        searched.push_back(picture.GetFileRecord()->FileGUID.GetValue());
    }
    // The properties window, OK pressed after a new description was saved.
    int ShowFileProperties(const std::string& fileGuid, bool, bool& descriptionSaved) override
    {
        properties.push_back(fileGuid);
        descriptionSaved = true;
        return 1;
    }

    std::string title;
    std::string zoom;
    int thumbnails = 0;
    std::vector<std::pair<int, std::string>> edits;
    std::vector<std::pair<bool, std::string>> played;
    std::vector<std::string> searched;
    std::vector<std::string> properties;
};

// The viewer over four files of a real profile: local pictures 0 and 1 (with
// a description), a contact's picture 2 in a public album with its
// transformation row, and a local audio file 3. Retrievals of these files
// fail (no file on disk, no transfers), so the tests report as the
// retrieval would.
class ImageViewerTest : public OwnAlbumsFixture {
protected:
    void SetUp() override
    {
        OwnAlbumsFixture::SetUp();
        for (const char* name : {"ShowWatermarks", "ResampleQuality", "PublicSearchEnabled"})
            m_settings.RegisterDWORD(name, "Application", 1, false);
        m_settings.RegisterDWORD("DefaultLocalPreview", "Application", 2, false);
        m_settings.RegisterDWORD("DefaultDownloadSize", "Images", 0, false);
        ASSERT_TRUE(m_settings.Open("Software\\Test\\Viewer", nullptr));
        SetServiceSettings(nullptr, &m_settings);
        AddFile(0, true, kContentTypePicture, "");
        AddFile(1, true, kContentTypePicture, "by the sea", true);
        AddFile(2, false, kContentTypePicture, "");
        AddFile(3, true, kContentTypeAudio, "");
        CAddOrUpdateTransGuidCmd row(kPublicTop, FileKey(2), kMark);
        ASSERT_TRUE(RunDbCommandNow(row));
        m_viewer.emplace(GetUiTheme(), m_host, m_clock);
        m_viewer->resize(800, 600);
        m_viewer->show();
    }

    void TearDown() override
    {
        m_viewer.reset();
        SetServiceSettings(nullptr, nullptr);
        m_settings.Close();
        OwnAlbumsFixture::TearDown();
    }

    // A local file stored in the pictures folder (which may not hold it).
    void AddFile(int n, bool local, const char* type, const std::string& description, bool stored = false,
                 const std::string& extension = ".jpg")
    {
        auto* const record = new CT_FileInfo;
        if (stored) {
            std::string pathGuid;
            ASSERT_TRUE(DB_GetPathGuid(PicturesFolder(), pathGuid));
            record->PathGUID.SetValue(pathGuid);
            CT_LocalFiles row;
            row.PathGUID.SetValue(pathGuid);
            row.Filename.SetValue("file" + std::to_string(n) + extension);
            row.FileGUID.SetValue(FileKey(n));
            ASSERT_EQ(DB_AddRecord(&row), 1);
        }
        record->FileGUID.SetValue(FileKey(n));
        record->Name.SetValue("file" + std::to_string(n) + extension);
        record->Description.SetValue(description);
        record->OwnerClientGUID.SetValue(local ? kClient : kOwner);
        record->ContentTypeFlag.SetValue(type);
        record->IsLocalFile.SetValue(local ? 1 : 0);
        record->ResX.SetValue(4000);
        record->ResY.SetValue(3000);
        ASSERT_EQ(DB_AddRecord(record), 1);
        auto* const object = new CLiveThumbObject(FileKey(n).c_str());
        object->SetFileRecord(record);
        m_ids.push_back(m_files->AddObject(object));
    }

    // As stored: the folder's name ends in its separator.
    std::string PicturesFolder() const { return (m_home.path() / "pictures").string() + "/"; }

    void Show(int n) { m_viewer->SetCollection(m_files.get(), m_ids[static_cast<std::size_t>(n)]); }

    // Fires a report as the retrieval does and lets the window take it.
    void Report(ImageRetrievalReport::Code code, const SharedBitmap& picture, int first, int second, int n)
    {
        ArgList args;
        ImageRetrievalReport::Make(args, code, picture, first, second, FileKey(n));
        m_viewer->GetResultEvent()->Fire(args);
        QApplication::processEvents();
    }

    static SharedBitmap Picture(int width, int height)
    {
        auto picture = std::make_shared<Bitmap32>();
        EXPECT_TRUE(picture->Create(width, height));
        return picture;
    }

    static void WriteJpeg(const std::string& path, int width, int height)
    {
        QImage source(width, height, QImage::Format_RGB32);
        QPainter painter(&source);
        QLinearGradient gradient(0, 0, width, height);
        gradient.setColorAt(0, QColor(20, 80, 160));
        gradient.setColorAt(1, QColor(240, 200, 60));
        painter.fillRect(source.rect(), gradient);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("Sans"), 64));
        painter.drawText(source.rect(), Qt::AlignCenter, QStringLiteral("Project Tulk"));
        painter.end();
        ASSERT_TRUE(source.save(QString::fromStdString(path), "JPEG", 90));
    }

    // A real JPEG of the member's, file 4, shown at full size.
    void ShowRealJpeg(int width, int height)
    {
        (void)UseMediaCache();
        std::filesystem::create_directories(PicturesFolder());
        WriteJpeg(PicturesFolder() + "file4.jpg", width, height);
        ShowStoredFile(4);
    }

    // File n, stored in the pictures folder as "file<n>.jpg" (or of the
    // extension), shown at full size, turned by the degrees.
    void ShowStoredFile(int n, int rotation = 0, const std::string& extension = ".jpg")
    {
        AddFile(n, true, kContentTypePicture, "harbour at dusk", true, extension);
        // Its record has no size yet: the viewer reads the file's header.
        CLiveObject* object = nullptr;
        ASSERT_TRUE(m_files->GetObjectById(m_ids.back(), &object));
        static_cast<CLiveThumbObject*>(object)->GetFileRecord()->ResX.SetValue(0);
        static_cast<CLiveThumbObject*>(object)->GetFileRecord()->ResY.SetValue(0);
        static_cast<CLiveThumbObject*>(object)->GetFileRecord()->Rotation.SetValue(rotation);
        object->Release();
        m_settings.SetDWORD("DefaultLocalPreview", 3, true);
        Show(n);
    }

    bool WaitForFinal(int width)
    {
        CViewerCtrl& view = m_viewer->GetNormalView();
        return WaitFor([&] {
            QApplication::processEvents();
            return view.GetBitmap() != nullptr && view.IsFinal() && view.GetBitmap()->Width() == width;
        });
    }

    bool ButtonEnabled(int command) const
    {
        for (QAction* action : m_viewer->GetToolbar().GetToolBar()->actions()) {
            if (action->data().toInt() == command)
                return action->isEnabled();
        }
        ADD_FAILURE() << "no button " << command;
        return false;
    }

    QApplication& m_app = TestApp();
    const ThreadRoleScope m_ui{ThreadRole::Ui};
    FakeClock m_clock;
    CLiveOption m_settings;
    RecordingHost m_host;
    const std::unique_ptr<CSelfManagedCollection> m_files{CSelfManagedCollection::Create(kPublicTop.c_str())};
    std::vector<int> m_ids;
    std::optional<CImageViewer> m_viewer;
};

TEST_F(ImageViewerTest, AnItemIsAskedForByItsTypeWithItsTitle)
{
    Show(1);
    EXPECT_EQ(m_host.title, "file1 | by the sea");
    EXPECT_EQ(m_viewer->GetRequest().width, 1024) << "the local preset 2";
    EXPECT_FALSE(m_viewer->GetRequest().progressive);
    EXPECT_EQ(m_viewer->GetStatusKind(), CImageViewer::Failed) << "the file is not on the disk";
    EXPECT_EQ(m_viewer->GetStatusText(), "An error occurred decoding the file.");

    m_settings.SetDWORD("DefaultLocalPreview", 3, true);
    Show(0);
    EXPECT_EQ(m_host.title, "file0");
    EXPECT_EQ(m_viewer->GetRequest().width, 4000);
    EXPECT_TRUE(m_viewer->GetRequest().progressive) << "full size decodes progressively";
    Show(3);
    EXPECT_EQ(m_viewer->GetRequest().width, 96) << "audio";
    EXPECT_EQ(m_viewer->GetRequest().height, 96);

    Show(2);
    EXPECT_EQ(m_viewer->GetRequest().width, 640) << "the download preset";
    EXPECT_EQ(m_viewer->GetRequestedTransformation(), kMark) << "the album-file row of the shown album";
    m_settings.SetDWORD("ShowWatermarks", 0, true);
    Show(2);
    EXPECT_EQ(m_viewer->GetRequestedTransformation(), kMark) << "another member's picture always";

    m_viewer->SetCollection(nullptr, 0);
    EXPECT_EQ(m_host.title, "");
    m_viewer->SetStatusText("An error occurred retrieving this file.");
    EXPECT_EQ(m_viewer->GetStatusKind(), CImageViewer::CallerText);
    EXPECT_EQ(m_viewer->GetStatusText(), "An error occurred retrieving this file.");
}

// A description saved from File Properties (Enter) marks the albums that
// hold the file as changed; when one of them is shared, the contacts are told.
TEST_F(ImageViewerTest, SavedPropertiesMarkTheFilesAlbumsAndTellContactsOfASharedOne)
{
    CT_AlbumToFiles link;
    link.AlbumGUID.SetValue(kPublicTop);
    link.FileGUID.SetValue(FileKey(0));
    ASSERT_EQ(DB_AddRecord(&link), 1);
    Show(1);
    EXPECT_TRUE(m_viewer->OnKey(0x0D));
    EXPECT_EQ(m_host.properties, std::vector<std::string>{FileKey(1)});
    EXPECT_EQ(m_notifier.notices, 0) << "a file in no album";

    Show(0);
    EXPECT_TRUE(m_viewer->OnKey(0x0D));
    EXPECT_EQ(Row(kPublicTop)->AlbumReadStatusFlag.GetValue(), "0001");
    EXPECT_EQ(m_notifier.notices, 1) << "the public album changed";
}

// An album given a new watermark while its picture is on show: shown again,
// the picture is asked for with the new watermark.
TEST_F(ImageViewerTest, ShownAgainThePictureTakesItsAlbumsNewWatermark)
{
    Show(2);
    ASSERT_EQ(m_viewer->GetRequestedTransformation(), kMark);
    Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 2);
    const std::string newMark(32, 'E');
    CAddOrUpdateTransGuidCmd row(kPublicTop, FileKey(2), newMark);
    ASSERT_TRUE(RunDbCommandNow(row));
    m_viewer->ShowAgain();
    EXPECT_EQ(m_viewer->GetRequestedTransformation(), newMark);
    EXPECT_EQ(m_viewer->GetNormalView().GetBitmap(), nullptr) << "the old picture went";
    EXPECT_EQ(m_viewer->GetCurrentItemId(), m_ids[2]);
}

TEST_F(ImageViewerTest, RowsArePaintedAsReportedWithTheDeferredRedraw)
{
    Show(1);
    const SharedBitmap picture = Picture(40, 200);
    Report(ImageRetrievalReport::Started, picture, 40, 200, 1);
    CViewerCtrl& view = m_viewer->GetNormalView();
    ASSERT_EQ(view.GetBitmap(), picture.get());
    EXPECT_EQ(m_viewer->GetStatusKind(), CImageViewer::Showing);
    EXPECT_EQ(view.GetPaintedRows(), 0) << "no row is complete yet";
    EXPECT_FALSE(view.IsFinal());

    Report(ImageRetrievalReport::Progress, picture, 64, 0, 1);
    EXPECT_TRUE(m_viewer->IsRedrawTimerRunning());
    EXPECT_EQ(view.GetPaintedRows(), 0) << "the redraw waits 500 ms";
    Report(ImageRetrievalReport::Progress, picture, 128, 0, 1);
    m_clock.Advance(std::chrono::milliseconds(499));
    m_viewer->CheckRedrawTimer();
    EXPECT_EQ(view.GetPaintedRows(), 0);
    m_clock.Advance(std::chrono::milliseconds(1));
    m_viewer->CheckRedrawTimer();
    EXPECT_EQ(view.GetPaintedRows(), 128) << "the last count reported";
    EXPECT_FALSE(m_viewer->IsRedrawTimerRunning());

    Report(ImageRetrievalReport::Progress, picture, 192, 0, 1);
    EXPECT_TRUE(m_viewer->IsRedrawTimerRunning());
    Report(ImageRetrievalReport::Progress, picture, 200, 0, 1);
    EXPECT_EQ(view.GetPaintedRows(), 200) << "every row in: at once";
    EXPECT_FALSE(m_viewer->IsRedrawTimerRunning());
    Report(ImageRetrievalReport::Decoded, picture, 0, 0, 1);
    Report(ImageRetrievalReport::Done, picture, 0, 0, 1);
    EXPECT_TRUE(view.IsFinal());
    EXPECT_EQ(view.GetBitmap(), picture.get());
}

TEST_F(ImageViewerTest, AReportForAnotherFileIsIgnoredAndItsPictureDropped)
{
    Show(1);
    std::weak_ptr<Bitmap32> other;
    {
        const SharedBitmap picture = Picture(10, 10);
        other = picture;
        Report(ImageRetrievalReport::Started, picture, 10, 10, 0);
        Report(ImageRetrievalReport::Progress, picture, 10, 0, 0);
        Report(ImageRetrievalReport::Done, picture, 0, 0, 0);
    }
    EXPECT_EQ(m_viewer->GetNormalView().GetBitmap(), nullptr);
    EXPECT_EQ(m_viewer->GetStatusKind(), CImageViewer::Failed) << "unchanged";
    EXPECT_TRUE(other.expired()) << "nothing holds the other file's picture";

    const SharedBitmap shown = Picture(10, 10);
    Report(ImageRetrievalReport::Started, shown, 10, 10, 1);
    Report(ImageRetrievalReport::Error, nullptr, 0, 0, 1);
    EXPECT_EQ(m_viewer->GetStatusKind(), CImageViewer::Failed);
}

// The contact's picture 2 is pulled through a transfer manager whose owner
// never answers: leaving it, for another item or by stopping, gives the pull
// up at once, and its end reaches neither that item nor a later showing of
// the same picture.
TEST_F(ImageViewerTest, LeavingAContactsPictureGivesUpItsPull)
{
    QuietTransferHost host;
    CTransferManager transfers(host);
    transfers.StartThread();
    {
        const CurrentInstance<ITransferManager>::Scope current(transfers);
        std::string key;
        Show(2);
        ASSERT_TRUE(transfers.FindDownload(FileKey(2), TransferPicture, key));
        ShowRealJpeg(640, 480);
        EXPECT_FALSE(transfers.FindDownload(FileKey(2), TransferPicture, key));
        ASSERT_TRUE(WaitForFinal(640));
        EXPECT_EQ(m_viewer->GetStatusKind(), CImageViewer::Showing);

        Show(2);
        ASSERT_TRUE(transfers.FindDownload(FileKey(2), TransferPicture, key));
        m_viewer->SetCollection(nullptr, 0);
        EXPECT_FALSE(transfers.FindDownload(FileKey(2), TransferPicture, key));
        const int stopped = m_viewer->GetStatusKind();
        EXPECT_TRUE(WaitForImageRetrieval()) << "the pull ends with its transfer, not at its time-out";
        QApplication::processEvents();
        EXPECT_EQ(m_viewer->GetStatusKind(), stopped);
        EXPECT_EQ(m_viewer->GetNormalView().GetBitmap(), nullptr);

        Show(2);
        EXPECT_EQ(m_viewer->GetStatusKind(), CImageViewer::Loading);
        QApplication::processEvents();
        EXPECT_EQ(m_viewer->GetStatusKind(), CImageViewer::Loading) << "the old pull's end is not this one's";
        m_viewer->SetCollection(nullptr, 0);
        EXPECT_TRUE(WaitForImageRetrieval());
    }
    transfers.StopThread();
}

TEST_F(ImageViewerTest, TheToolbarAndZoomFollowTheItem)
{
    Show(0);
    EXPECT_FALSE(ButtonEnabled(C::kZoomIn)) << "nothing shown yet";
    Report(ImageRetrievalReport::Started, Picture(2000, 1500), 2000, 1500, 0);
    EXPECT_FALSE(ButtonEnabled(C::kFirst)) << "the first item";
    EXPECT_FALSE(ButtonEnabled(C::kPrevious));
    EXPECT_TRUE(ButtonEnabled(C::kNext));
    EXPECT_TRUE(ButtonEnabled(C::kLast));
    EXPECT_TRUE(ButtonEnabled(C::kRotateLeft));
    EXPECT_FALSE(ButtonEnabled(C::kPlay)) << "a picture is not played";
    EXPECT_TRUE(ButtonEnabled(C::kZoomIn));
    EXPECT_TRUE(ButtonEnabled(C::kActualSize));

    EXPECT_TRUE(m_viewer->OnKey('1'));
    EXPECT_EQ(m_viewer->GetCurrentView().GetZoom(), 1000);
    EXPECT_EQ(m_host.zoom, "Zoom: 100%");
    EXPECT_FALSE(ButtonEnabled(C::kActualSize));
    EXPECT_TRUE(m_viewer->OnKey(187));
    EXPECT_EQ(m_viewer->GetCurrentView().GetZoom(), 1100);
    EXPECT_EQ(m_host.zoom, "Zoom: 110%");
    EXPECT_TRUE(m_viewer->OnKey(109));
    EXPECT_TRUE(m_viewer->OnKey(109));
    EXPECT_EQ(m_viewer->GetCurrentView().GetZoom(), 750);

    m_viewer->RunCommand(C::kNext, false);
    EXPECT_EQ(m_viewer->GetCurrentItemId(), m_ids[1]);
    EXPECT_FALSE(ButtonEnabled(C::kRotateLeft)) << "stopped until the picture is in";
    Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 1);
    EXPECT_TRUE(ButtonEnabled(C::kPrevious));

    m_viewer->RunCommand(C::kLast, false);
    Report(ImageRetrievalReport::Started, Picture(96, 96), 96, 96, 3);
    EXPECT_FALSE(ButtonEnabled(C::kNext)) << "the last item";
    EXPECT_TRUE(ButtonEnabled(C::kPlay)) << "audio is played";
    EXPECT_FALSE(ButtonEnabled(C::kRotateLeft));
    EXPECT_FALSE(m_viewer->IsPictureShown());
    EXPECT_TRUE(m_viewer->GetNormalView().GetInfoPanel().isVisibleTo(&m_viewer->GetNormalView()))
        << "the audio item's card";
    EXPECT_TRUE(m_viewer->OnKey('P'));
    EXPECT_EQ(m_host.played, (std::vector<std::pair<bool, std::string>>{{true, FileKey(3)}}));
    m_viewer->RunCommand(C::kNext, false);
    EXPECT_EQ(m_viewer->GetCurrentItemId(), m_ids[3]) << "Next on the last item does nothing";
}

TEST_F(ImageViewerTest, FullScreenTakesThePictureAndEscLeavesIt)
{
    ASSERT_TRUE(m_files->RemoveByKey(FileKey(3).c_str())); // the contact's picture is the last
    Show(2);
    const SharedBitmap picture = Picture(400, 300);
    Report(ImageRetrievalReport::Started, picture, 400, 300, 2);
    m_viewer->ToggleFullScreen();
    ASSERT_TRUE(m_viewer->IsFullScreen());
    CFullScreenViewerCtrl& full = m_viewer->GetFullScreenView();
    EXPECT_EQ(full.GetBitmap(), picture.get());
    EXPECT_EQ(m_viewer->GetNormalView().GetBitmap(), nullptr);
    EXPECT_TRUE(full.isVisible());
    EXPECT_TRUE(full.IsToolbarShown());

    m_viewer->RunFullScreenCommand(C::kFsPageDown);
    EXPECT_EQ(full.GetBitmap(), picture.get()) << "Page Down on the last item keeps the picture";
    EXPECT_EQ(m_viewer->GetCurrentItemId(), m_ids[2]);

    m_viewer->RunFullScreenCommand(C::kFsClose);
    EXPECT_FALSE(m_viewer->IsFullScreen()) << "Esc leaves full screen";
    EXPECT_EQ(m_viewer->GetNormalView().GetBitmap(), picture.get());
    EXPECT_FALSE(full.isVisible());
    EXPECT_EQ(m_host.thumbnails, 0);

    m_viewer->ToggleFullScreen();
    m_viewer->RunCommand(C::kBackToThumbnails, false);
    EXPECT_EQ(m_host.thumbnails, 1) << "straight back to the thumbnails";
    EXPECT_FALSE(full.isVisible());
    EXPECT_EQ(m_viewer->GetNormalView().GetBitmap(), nullptr) << "the item was stopped";

    Show(2);
    EXPECT_TRUE(m_viewer->OnKey(0x1B));
    EXPECT_EQ(m_host.thumbnails, 2) << "Esc in the normal view";
}

// F11 is the main window's key for full screen, and its menus name it for
// leaving full screen too: pressed in the full-screen window, which is a
// window of its own, it goes back. A close of that window (a window
// manager's Alt+F4) goes back as Esc does, the window kept for next time.
TEST_F(ImageViewerTest, F11OrClosingTheFullScreenWindowLeavesIt)
{
    Show(0);
    const SharedBitmap picture = Picture(400, 300);
    Report(ImageRetrievalReport::Started, picture, 400, 300, 0);
    QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    QCloseEvent close;
    for (const auto& [name, event] : {std::pair<const char*, QEvent*>{"F11", &f11}, {"close", &close}}) {
        SCOPED_TRACE(name);
        m_viewer->ToggleFullScreen();
        ASSERT_TRUE(m_viewer->IsFullScreen());
        CFullScreenViewerCtrl& full = m_viewer->GetFullScreenView();
        QApplication::sendEvent(&full, event);
        EXPECT_FALSE(m_viewer->IsFullScreen());
        EXPECT_FALSE(full.isVisible());
        EXPECT_EQ(m_viewer->GetNormalView().GetBitmap(), picture.get());
        EXPECT_TRUE(m_viewer->GetNormalView().isVisible());
        EXPECT_TRUE(m_viewer->GetToolbar().isVisible());
    }
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(m_host.thumbnails, 0);
}

// Under a window manager, Alt+F4 is the manager's: it closes the active
// window, here the full-screen one, and the viewer comes back with its
// picture and bar. Run on a display of its own with openbox: the test runs
// itself again there.
TEST_F(ImageViewerTest, AltF4UnderAWindowManagerLeavesFullScreen)
{
    if (!OnXDisplay()) {
        RunOnManagedDisplay(QString::fromStdString(m_home.path().string()), {QStringLiteral("xdotool")});
        return;
    }
    Show(0);
    const SharedBitmap picture = Picture(400, 300);
    Report(ImageRetrievalReport::Started, picture, 400, 300, 0);
    m_viewer->ToggleFullScreen(); // as the main window's F11
    CFullScreenViewerCtrl& full = m_viewer->GetFullScreenView();
    ASSERT_TRUE(PumpUntil([&] { return full.isActiveWindow(); }));
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")}), 0);
    EXPECT_TRUE(PumpUntil([&] { return !m_viewer->IsFullScreen(); }));
    EXPECT_FALSE(full.isVisible());
    EXPECT_TRUE(m_viewer->isVisible());
    EXPECT_EQ(m_viewer->GetNormalView().GetBitmap(), picture.get());
    EXPECT_TRUE(m_viewer->GetNormalView().isVisible());
    EXPECT_TRUE(m_viewer->GetToolbar().isVisible());
    EXPECT_EQ(m_host.thumbnails, 0);
}

TEST_F(ImageViewerTest, TheFullScreenToolbarHidesThreeSecondsAfterTheMouseStops)
{
    Show(0);
    Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 0);
    m_viewer->ToggleFullScreen();
    CFullScreenViewerCtrl& full = m_viewer->GetFullScreenView();
    QCursor::setPos(full.mapToGlobal(QPoint(5, full.height() - 5)));
    m_clock.Advance(std::chrono::seconds(3));
    full.CheckToolbarTimer();
    EXPECT_FALSE(full.IsToolbarShown()) << "away from the toolbar";

    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), full.mapToGlobal(QPointF(20, 20)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&full, &move);
    EXPECT_TRUE(full.IsToolbarShown()) << "movement shows it";
    EXPECT_TRUE(full.GetToolbar().geometry().right() >= full.width() - 1) << "in the top-right corner";

    QCursor::setPos(full.GetToolbar().mapToGlobal(full.GetToolbar().rect().center()));
    m_clock.Advance(std::chrono::seconds(3));
    full.CheckToolbarTimer();
    EXPECT_TRUE(full.IsToolbarShown()) << "the mouse rests on it";

    QCursor::setPos(full.mapToGlobal(QPoint(5, full.height() - 5)));
    m_clock.Advance(std::chrono::seconds(3));
    full.CheckToolbarTimer();
    EXPECT_FALSE(full.IsToolbarShown());
}

TEST_F(ImageViewerTest, EditWithIsOfferedInDescendingOrderAndServedForLocalPictures)
{
    Show(1);
    Report(ImageRetrievalReport::Started, Picture(40, 30), 40, 30, 1);
    std::vector<QString> offered;
    const PopupMenuRunner previous = SetPopupMenuRunner([&](QMenu& popup, QPoint) -> QAction* {
        for (QAction* action : popup.actions()) {
            if (action->menu() != nullptr && action->text() == QStringLiteral("Edit With")) {
                for (QAction* editor : action->menu()->actions())
                    offered.push_back(editor->text());
                return action->menu()->actions().front();
            }
        }
        return nullptr;
    });
    m_viewer->ShowContextMenu();
    const std::vector<QString> descending{QStringLiteral("Gamma"), QStringLiteral("Beta"), QStringLiteral("Alpha")};
    EXPECT_EQ(offered, descending);
    ASSERT_EQ(m_host.edits.size(), 1U);
    EXPECT_EQ(m_host.edits[0].first, 1) << "Gamma, by its place in the host's list";
    EXPECT_EQ(m_host.edits[0].second, PicturesFolder() + "file1.jpg");

    Show(2);
    Report(ImageRetrievalReport::Started, Picture(40, 30), 40, 30, 2);
    offered.clear();
    m_viewer->RunCommand(C::kFirstEditor, true);
    EXPECT_EQ(m_host.edits.size(), 1U) << "another member's picture is never edited";
    SetPopupMenuRunner(previous);
}

TEST_F(ImageViewerTest, KeysRotateToggleAndSearch)
{
    Show(0);
    Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 0);
    EXPECT_TRUE(m_viewer->OnKey('R'));
    CLiveObject* object = nullptr;
    ASSERT_TRUE(m_files->GetObjectById(m_ids[0], &object));
    const auto* const item = static_cast<CLiveThumbObject*>(object);
    EXPECT_EQ(item->GetFileRecord()->Rotation.GetValue(), 90);
    EXPECT_EQ(item->GetFileRecord()->ResX.GetValue(), 3000) << "turned on its side";
    object->Release();
    EXPECT_EQ(m_viewer->GetNormalView().GetBitmap(), nullptr) << "shown again: the old picture went";

    std::uint32_t value = 9;
    EXPECT_TRUE(m_viewer->OnKey(186));
    ASSERT_EQ(m_settings.GetDWORD("ResampleQuality", value), 1);
    EXPECT_EQ(value, 0U);
    EXPECT_TRUE(m_viewer->OnKey('W'));
    ASSERT_EQ(m_settings.GetDWORD("ShowWatermarks", value), 1);
    EXPECT_EQ(value, 0U);

    EXPECT_TRUE(m_viewer->OnKey('A'));
    EXPECT_EQ(m_host.searched, std::vector<std::string>{FileKey(0)});
    m_settings.SetDWORD("PublicSearchEnabled", 0, true);
    EXPECT_TRUE(m_viewer->OnKey('A'));
    EXPECT_EQ(m_host.searched.size(), 1U) << "find-alike switched off";
    m_settings.SetDWORD("PublicSearchEnabled", 1, true);

    // Full screen's keys go through its accelerator table: "a" searches too.
    Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 0);
    m_viewer->ToggleFullScreen();
    CFullScreenViewerCtrl& full = m_viewer->GetFullScreenView();
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&full, &a);
    EXPECT_EQ(m_host.searched.size(), 2U);
    QKeyEvent p(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
    QApplication::sendEvent(&full, &p);
    EXPECT_TRUE(m_host.played.empty()) << "P is no key of full screen";
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&full, &escape);
    EXPECT_FALSE(m_viewer->IsFullScreen());
}

// The keys a member steps and turns with answer alike in the window view and
// in full screen: the arrows step, Ctrl+R and Ctrl+L turn the picture, and
// the full-screen bar's buttons step.
TEST_F(ImageViewerTest, ArrowsAndCtrlRStepAndTurnInBothViews)
{
    const auto press = [](QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                          const QString& text = {}) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&window, &down);
    };
    const auto rotation = [this](int n) {
        CLiveObject* object = nullptr;
        EXPECT_TRUE(m_files->GetObjectById(m_ids[static_cast<std::size_t>(n)], &object));
        const int degrees = static_cast<CLiveThumbObject*>(object)->GetFileRecord()->Rotation.GetValue();
        object->Release();
        return degrees;
    };
    Show(0);
    Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 0);
    press(*m_viewer, Qt::Key_Right);
    EXPECT_EQ(m_viewer->GetCurrentItemId(), m_ids[1]);
    Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 1);
    press(*m_viewer, Qt::Key_R, Qt::ControlModifier, QString(QChar(0x12)));
    EXPECT_EQ(rotation(1), 90);
    press(*m_viewer, Qt::Key_Left);
    EXPECT_EQ(m_viewer->GetCurrentItemId(), m_ids[0]);

    Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 0);
    m_viewer->ToggleFullScreen();
    CFullScreenViewerCtrl& full = m_viewer->GetFullScreenView();
    press(full, Qt::Key_Right);
    EXPECT_EQ(m_viewer->GetCurrentItemId(), m_ids[1]) << "the Right arrow in full screen";
    Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 1);
    press(full, Qt::Key_R, Qt::ControlModifier, QString(QChar(0x12)));
    EXPECT_EQ(rotation(1), 180) << "Ctrl+R in full screen";
    Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 1);
    press(full, Qt::Key_L, Qt::ControlModifier, QString(QChar(0x0C)));
    EXPECT_EQ(rotation(1), 90) << "Ctrl+L in full screen";
    press(full, Qt::Key_Left);
    EXPECT_EQ(m_viewer->GetCurrentItemId(), m_ids[0]);
    Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 0);
    for (QAction* button : full.GetToolbar().GetToolBar()->actions()) {
        if (button->data().toInt() == C::kNext)
            button->trigger();
    }
    EXPECT_EQ(m_viewer->GetCurrentItemId(), m_ids[1]) << "the bar's Next button";
    EXPECT_TRUE(m_viewer->IsFullScreen());
}

// In the main window the viewer sits among other controls that take the
// focus; Tab and Shift+Tab still step through the pictures instead of moving
// the focus on.
TEST_F(ImageViewerTest, TabAndShiftTabStepAmongOtherControls)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    field->setGeometry(0, 0, 200, 24);
    m_viewer->setParent(&window);
    m_viewer->setGeometry(0, 30, 800, 600);
    window.resize(800, 640);
    window.show();
    QApplication::setActiveWindow(&window);
    Show(0);
    Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 0);
    for (QWidget* focused : {static_cast<QWidget*>(&*m_viewer), static_cast<QWidget*>(&m_viewer->GetNormalView())}) {
        focused->setFocus(Qt::OtherFocusReason);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focused, &tab);
        EXPECT_EQ(m_viewer->GetCurrentItemId(), m_ids[1]) << "Tab";
        Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 1);
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
        QApplication::sendEvent(focused, &back);
        EXPECT_EQ(m_viewer->GetCurrentItemId(), m_ids[0]) << "Shift+Tab";
        Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 0);
        EXPECT_FALSE(field->hasFocus());
    }
    // The full-screen window's own table has Tab and Shift+Tab too.
    m_viewer->ToggleFullScreen();
    CFullScreenViewerCtrl& full = m_viewer->GetFullScreenView();
    full.ShowToolbar();
    full.setFocus(Qt::OtherFocusReason);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&full, &tab);
    EXPECT_EQ(m_viewer->GetCurrentItemId(), m_ids[1]) << "Tab in full screen";
    Report(ImageRetrievalReport::Started, Picture(400, 300), 400, 300, 1);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(&full, &back);
    EXPECT_EQ(m_viewer->GetCurrentItemId(), m_ids[0]) << "Shift+Tab in full screen";
    m_viewer->ToggleFullScreen();
    m_viewer->setParent(nullptr);
}

// The ink of a bar button's picture: the pixels that are not the background.
using Ink = std::vector<std::vector<bool>>;

Ink InkOf(const QAction& button)
{
    const QImage picture = button.icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    Ink ink(24, std::vector<bool>(24));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ink[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = qAlpha(picture.pixel(x, y)) > 128;
    return ink;
}

Ink Mirrored(Ink ink)
{
    for (std::vector<bool>& row : ink)
        std::reverse(row.begin(), row.end());
    return ink;
}

// Where the ink lies across: below 0 more of it on the left half.
int LeftRightBalance(const Ink& ink)
{
    int balance = 0;
    for (const std::vector<bool>& row : ink)
        for (std::size_t x = 0; x < row.size(); ++x)
            balance += row[x] ? (x < 12 ? -1 : 1) : 0;
    return balance;
}

// Every picture of the viewers' bars shows its command: one picture per
// command; Previous and Next, First and Last, the two turns are mirror
// images; Next points right (its broad end on the left); zoom in is zoom out
// with one more stroke.
TEST_F(ImageViewerTest, TheBarsPicturesShowTheirCommands)
{
    for (CNavToolBar* bar : {&m_viewer->GetToolbar(), &m_viewer->GetFullScreenView().GetToolbar()}) {
        std::map<int, Ink> pictures;
        for (QAction* button : bar->GetToolBar()->actions()) {
            if (button->data().toInt() > 0)
                pictures[button->data().toInt()] = InkOf(*button);
        }
        for (auto a = pictures.begin(); a != pictures.end(); ++a) {
            for (auto b = std::next(a); b != pictures.end(); ++b)
                EXPECT_NE(a->second, b->second) << a->first << " and " << b->first << " look alike";
        }
        ASSERT_TRUE(pictures.count(C::kNext) && pictures.count(C::kPrevious) && pictures.count(C::kFirst)
                    && pictures.count(C::kLast));
        EXPECT_EQ(pictures[C::kPrevious], Mirrored(pictures[C::kNext]));
        EXPECT_EQ(pictures[C::kFirst], Mirrored(pictures[C::kLast]));
        EXPECT_LT(LeftRightBalance(pictures[C::kNext]), 0) << "Next points right";
        if (pictures.count(C::kRotateLeft) != 0) {
            EXPECT_EQ(pictures[C::kRotateLeft], Mirrored(pictures[C::kRotateRight]));
            EXPECT_NE(pictures[C::kRotateLeft], Mirrored(pictures[C::kRotateLeft])) << "a turn has a direction";
            int extra = 0;
            for (std::size_t y = 0; y < 24; ++y)
                for (std::size_t x = 0; x < 24; ++x)
                    extra += pictures[C::kZoomIn][y][x] != pictures[C::kZoomOut][y][x] ? 1 : 0;
            EXPECT_GT(extra, 0);
            EXPECT_LT(extra, 12) << "zoom in adds one short stroke to zoom out";
        }
    }
}

// A real JPEG of the member's, decoded by the retrieval progressively at full
// size: the view ends with every row painted and the picture final. The
// grabs show the view half way through the rows and fully painted.
TEST_F(ImageViewerTest, ALocalJpegAtFullSizeIsPaintedToTheLastRow)
{
    ShowRealJpeg(1200, 900);
    ASSERT_TRUE(m_viewer->GetRequest().progressive);
    EXPECT_EQ(m_viewer->GetRequest().width, 1200) << "the size read from the header";
    EXPECT_EQ(m_viewer->GetRequest().height, 900);
    CViewerCtrl& view = m_viewer->GetNormalView();
    ASSERT_TRUE(WaitForFinal(1200));
    EXPECT_EQ(m_viewer->GetStatusKind(), CImageViewer::Showing);
    EXPECT_EQ(view.GetPaintedRows(), -1);
    EXPECT_EQ(view.GetBitmap()->Width(), 1200);
    EXPECT_EQ(view.GetBitmap()->Height(), 900);
    EXPECT_EQ(m_host.title, "file4 | harbour at dusk");

    const QString folder = QString::fromUtf8(BuildPath("BINARY_DIR"));
    view.RedrawRows(450);
    EXPECT_TRUE(m_viewer->grab().save(folder + QStringLiteral("/image-viewer-progressive.png")));
    view.RedrawRows(-1);
    EXPECT_TRUE(m_viewer->grab().save(folder + QStringLiteral("/image-viewer.png")));
    m_viewer->ToggleFullScreen();
    m_viewer->GetFullScreenView().resize(1024, 768);
    m_viewer->GetFullScreenView().ShowToolbar();
    EXPECT_TRUE(m_viewer->GetFullScreenView().grab().save(folder + QStringLiteral("/image-viewer-full-screen.png")));
}

// Large pictures open whole, at full size, through the viewer's own road: a
// camera's 100-megapixel JPEG, a 30,000 x 10,000 panorama and a progressive
// 36-megapixel photo, each as long as a genuine one. The client holds the
// picture once: its memory grows by the picture's pixels (4 bytes each),
// the cache copy's bytes and, of the progressive one, the decoder's
// coefficients (3 bytes a pixel), never by a second picture.
TEST_F(ImageViewerTest, LargePicturesOpenWholeAtFullSizeHeldOnce)
{
    if (decodewire::kSanitized)
        GTEST_SKIP() << "gigabytes of pictures and their memory are the normal build's to measure";
    (void)UseMediaCache();
    std::filesystem::create_directories(PicturesFolder());
    const struct {
        int n;
        int width;
        int height;
        bool progressive;
    } cases[] = {{4, 10000, 10000, false}, {5, 30000, 10000, false}, {6, 6400, 5600, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const std::string path = PicturesFolder() + "file" + std::to_string(c.n) + ".jpg";
        WriteLargeJpeg(path, c.width, c.height, c.progressive);
        const std::uint64_t pixels =
            std::uint64_t{4} * static_cast<std::uint64_t>(c.width) * static_cast<std::uint64_t>(c.height);
        CViewerCtrl& view = m_viewer->GetNormalView();
        const std::uint64_t growth = PeakMemoryGrowth([&] {
            ShowStoredFile(c.n);
            (void)WaitFor([&] {
                QApplication::processEvents();
                return (view.GetBitmap() && view.IsFinal()) || m_viewer->GetStatusKind() == CImageViewer::Failed;
            });
        });
        ASSERT_EQ(m_viewer->GetStatusKind(), CImageViewer::Showing);
        ASSERT_TRUE(view.GetBitmap() && view.IsFinal());
        EXPECT_EQ(m_viewer->GetRequest().width, c.width) << "the size read from the header";
        const Bitmap32& picture = *view.GetBitmap();
        EXPECT_EQ(picture.Width(), c.width);
        EXPECT_EQ(picture.Height(), c.height);
        EXPECT_EQ(view.GetPaintedRows(), -1);
        // The last row is decoded, not left as allocated.
        EXPECT_EQ(picture.Pixel(c.width - 1, c.height - 1)[3], 255);
        const std::uint64_t coefficients = c.progressive ? pixels * 3 / 4 : 0;
        EXPECT_LT(growth, pixels + coefficients + pixels / 4) << "the picture is held once";
        std::printf("peak memory growth opening %d x %d%s (%.0f MB of pixels, file %.1f MB): %.0f MB\n", c.width,
                    c.height, c.progressive ? " progressive" : "", static_cast<double>(pixels) / 1e6,
                    static_cast<double>(std::filesystem::file_size(path)) / 1e6, static_cast<double>(growth) / 1e6);
        m_viewer->SetCollection(nullptr, 0);
    }
    // Opened again, the 100-megapixel photo comes from the cache's copy,
    // whose bytes justify it as the file's did.
    Show(4);
    CViewerCtrl& view = m_viewer->GetNormalView();
    (void)WaitFor([&] {
        QApplication::processEvents();
        return (view.GetBitmap() && view.IsFinal()) || m_viewer->GetStatusKind() == CImageViewer::Failed;
    });
    ASSERT_EQ(m_viewer->GetStatusKind(), CImageViewer::Showing);
    ASSERT_TRUE(view.GetBitmap());
    EXPECT_EQ(view.GetBitmap()->Width(), 10000);
    EXPECT_EQ(view.GetBitmap()->Height(), 10000);
}

// A turned picture is decoded whole, as the program decodes every picture
// that is not streamed: in a decode worker, whose limits follow the file's
// bytes too, so that a 100-megapixel photo turned upside down still shows at
// full size.
TEST_F(ImageViewerTest, ATurnedLargePictureIsDecodedWholeInADecodeWorker)
{
    if (decodewire::kSanitized)
        GTEST_SKIP() << "gigabytes of pictures are the normal build's to decode";
    DecodeWorkerPool pool(BuildPath("DECODE_WORKER"));
    const DecodeWorkerPool::Scope workers(pool);
    (void)UseMediaCache();
    std::filesystem::create_directories(PicturesFolder());
    WriteLargeJpeg(PicturesFolder() + "file4.jpg", 10000, 10000);
    CViewerCtrl& view = m_viewer->GetNormalView();
    const std::uint64_t growth = PeakMemoryGrowth([&] {
        ShowStoredFile(4, 180);
        (void)WaitFor([&] {
            QApplication::processEvents();
            return (view.GetBitmap() && view.IsFinal()) || m_viewer->GetStatusKind() == CImageViewer::Failed;
        });
    });
    ASSERT_EQ(m_viewer->GetStatusKind(), CImageViewer::Showing);
    // The file's bytes, the decoded picture and, while it is turned, the
    // turned one; the worker's memory is its own.
    const std::uint64_t pixels = std::uint64_t{4} * 10000 * 10000;
    EXPECT_LT(growth, 2 * pixels + pixels / 4);
    std::printf("peak memory growth opening 10000 x 10000 turned: %.0f MB\n", static_cast<double>(growth) / 1e6);
    EXPECT_EQ(pool.Workers().size(), 1u) << "decoded by a worker";
    ASSERT_TRUE(view.GetBitmap());
    EXPECT_EQ(view.GetBitmap()->Width(), 10000);
    EXPECT_EQ(view.GetBitmap()->Height(), 10000);
    // The pattern's darker left edge is on the right once turned.
    EXPECT_GT(view.GetBitmap()->Pixel(0, 0)[1], view.GetBitmap()->Pixel(9999, 0)[1]);
}

// The image plug-ins as a session loads them, from the program's folder,
// with the picture decoder and the file types they claim made current;
// unloaded again when the test ends.
class SessionImagePlugins {
public:
    explicit SessionImagePlugins(CLiveOption& settings)
    {
        settings.RegisterString("ImagePluginDir", "Global", BuildPath("APP_MODULES"), false);
        LoadImagePlugins(settings, settings);
        m_types.emplace(GetLoadedPluginTypes());
    }
    ~SessionImagePlugins()
    {
        m_types.reset();
        UnloadImagePlugins();
        ShutdownImagePlugins();
    }
    SessionImagePlugins(const SessionImagePlugins&) = delete;
    SessionImagePlugins& operator=(const SessionImagePlugins&) = delete;

private:
    PluginPictureService m_pictures;
    const CurrentInstance<IPluginPictureDecoder>::Scope m_decoder{m_pictures};
    std::optional<CurrentInstance<IPluginFileTypes>::Scope> m_types;
};

// A camera's 50-megapixel RAW file, opened at its own size as a member opens
// it: the RAW plug-in decodes it in the program's decode workers, whole, and
// the viewer shows it at full size (the sensor less its border of a pixel).
TEST_F(ImageViewerTest, AWellFormed50MegapixelRawOpensAtFullSizeDecodedInAWorker)
{
    if (decodewire::kSanitized)
        GTEST_SKIP() << "a sanitized worker is held to the resident memory of a small decode";
    DecodeWorkerPool pool(BuildPath("DECODE_WORKER"));
    const DecodeWorkerPool::Scope workers(pool);
    const SessionImagePlugins plugins(m_settings);
    (void)UseMediaCache();
    std::filesystem::create_directories(PicturesFolder());
    const std::string path = PicturesFolder() + "file4.cr2";
    ASSERT_TRUE(WriteSyntheticDng(path, 8192, 6144));
    CViewerCtrl& view = m_viewer->GetNormalView();
    const std::uint64_t growth = PeakMemoryGrowth([&] {
        ShowStoredFile(4, 0, ".cr2");
        (void)WaitFor([&] {
            QApplication::processEvents();
            return (view.GetBitmap() && view.IsFinal()) || m_viewer->GetStatusKind() == CImageViewer::Failed;
        });
    });
    ASSERT_EQ(m_viewer->GetStatusKind(), CImageViewer::Showing);
    ASSERT_TRUE(view.GetBitmap() && view.IsFinal());
    const Bitmap32& picture = *view.GetBitmap();
    EXPECT_EQ(picture.Width(), 8190);
    EXPECT_EQ(picture.Height(), 6142);
    // The gradient runs across the whole picture, opaque to its last pixel.
    EXPECT_NE(picture.Pixel(0, 0)[1], picture.Pixel(8189, 6141)[1]);
    EXPECT_EQ(picture.Pixel(8189, 6141)[3], 255);
    EXPECT_EQ(pool.Workers().size(), 1u) << "decoded by a worker";
    // While the plug-in decodes, the client holds the file twice (the copy
    // the plug-in reads and the plug-in's own) and the picture twice (as the
    // plug-in hands it over and as shown), never a third copy of the file.
    const std::uint64_t pixels = std::uint64_t{4} * 8190 * 6142;
    const std::uint64_t file = std::filesystem::file_size(path);
    EXPECT_LT(growth, 2 * (pixels + file) + pixels / 2);
    std::printf("peak memory growth opening a RAW of 8192 x 6144 (%.0f MB of pixels, file %.1f MB): %.0f MB\n",
                static_cast<double>(pixels) / 1e6, static_cast<double>(file) / 1e6, static_cast<double>(growth) / 1e6);
    m_viewer->SetCollection(nullptr, 0);
}

TEST_F(ImageViewerTest, AWatchedFileThatChangesIsShownAgain)
{
    const std::unique_ptr<CFolderWatcher> watcher = CFolderWatcher::Create(std::chrono::milliseconds(20));
    ASSERT_NE(watcher, nullptr);
    const CurrentInstance<CFolderWatcher>::Scope watching(*watcher);
    ShowRealJpeg(640, 480);
    ASSERT_TRUE(WaitForFinal(640));
    EXPECT_EQ(watcher->WatchedFolderCount(), 1U);

    // The editor saves a new file over the old one, in a later second (dates
    // are kept to the second).
    const std::string saved = PicturesFolder() + "saved.tmp";
    WriteJpeg(saved, 320, 240);
    const std::string shown = PicturesFolder() + "file4.jpg";
    std::filesystem::last_write_time(saved, std::filesystem::last_write_time(shown) + std::chrono::seconds(10));
    std::filesystem::rename(saved, shown);
    EXPECT_TRUE(WaitForFinal(320)) << "the new picture is shown";
    EXPECT_EQ(m_viewer->GetCurrentItemId(), m_ids.back());
}

} // namespace
