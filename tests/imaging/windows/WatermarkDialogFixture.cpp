#include "tests/imaging/windows/WatermarkDialogFixture.h"

#include "database/files/FilePathFunctions.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroDlg.h"

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <memory>

namespace tulk::test {

int ScriptedModal::RunModal(CVadroDlg& dialog)
{
    ++runs;
    dialog.InitDialog();
    EXPECT_FALSE(m_steps.empty()) << "a dialog the test did not expect: " << dialog.windowTitle().toStdString();
    if (m_steps.empty())
        return IDCANCEL;
    // The step leaves the queue before it runs, so a step that itself opens a dialog finds its
    // successor at the front and not itself.
    const Step step = std::move(m_steps.front());
    m_steps.pop_front();
    return step(dialog);
}

bool ScriptedPickers::PickFile(QWidget*, const std::string& folder, std::string* fileGuid)
{
    asked.push_back("file:" + folder);
    *fileGuid = file;
    return !file.empty();
}

bool ScriptedPickers::PickAlbumFile(QWidget*, const std::string& albumGuid, std::string* chosenAlbum,
                                    std::string* fileGuid)
{
    asked.push_back("album:" + albumGuid);
    *chosenAlbum = album;
    *fileGuid = file;
    return !file.empty();
}

bool ScriptedPickers::PickColor(QWidget*, std::uint32_t start, std::uint32_t* chosen)
{
    asked.push_back("color:" + std::to_string(start));
    *chosen = color;
    // The value 0 stands for cancelling, so a script cannot choose colour 0.
    return color != 0;
}

void WatermarkDialogFixture::SetUp()
{
    TestApp();
    GetUiTheme().Init();
    DispatchFixture::SetUp();
    const std::filesystem::path cache = m_home.path() / "wmCache";
    std::filesystem::create_directories(cache);
    WatermarkCache::Instance().SetFolder(cache.string());
    m_hostScope = std::make_unique<CurrentInstance<IWatermarkAlbumHost>::Scope>(m_host);
    m_modalScope = std::make_unique<CurrentInstance<IModalRunner>::Scope>(m_modal);
    m_pickersScope = std::make_unique<CurrentInstance<IWatermarkPickers>::Scope>(m_pickers);
    CWatermarkManager& manager = GetWatermarkManager();
    ASSERT_EQ(manager.Load(), 1);
    manager.AddSamples();
    manager.Save();
}

void WatermarkDialogFixture::TearDown()
{
    EXPECT_TRUE(m_modal.Done()) << "dialogs the test expected did not open";
    // Resetting is harmless when UsePlainPickers() has already emptied this scope.
    m_pickersScope.reset();
    m_modalScope.reset();
    m_hostScope.reset();
    DispatchFixture::TearDown();
}

std::string WatermarkDialogFixture::MakePicture(const std::string& name, int width, int height, unsigned rgb)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The colour reads as 0xRRGGBB, so 0xFF0000 fills the picture with red.
    image.fill(QColor::fromRgb(rgb));
    const std::string path = (m_home.path() / name).string();
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    std::string pathGuid;
    std::string fileGuid;
    EXPECT_TRUE(DB_GetFileGuidForPathStd(path, pathGuid, fileGuid));
    return fileGuid;
}

WatermarkInfo WatermarkDialogFixture::Sample(char digit)
{
    WatermarkInfo w;
    // A sample's GUID is its digit repeated 32 times, so '1' looks up a string of 32 ones.
    GetWatermarkManager().FindByGuid(std::string(32, digit), &w);
    return w;
}

void WatermarkDialogFixture::Grab(QWidget& widget, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(BuildPath("GRAB_DIR"));
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(widget.grab().save(QString::fromStdString((folder / (name + ".png")).string())));
}

} // namespace tulk::test
