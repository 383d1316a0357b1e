#pragma once

#include "core/runtime/CurrentInstance.h"
#include "imaging/watermarks/WatermarkAlbumHost.h"
#include "imaging/watermarks/WatermarkInfo.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/WatermarkPickers.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FakeWatermarkHost.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CVadroDlg;

namespace tulk::test {

// Stands in for the user at every modal dialog, one step per dialog in turn;
// a step gets the initialised dialog and answers its result.
class ScriptedModal : public IModalRunner {
public:
    using Step = std::function<int(CVadroDlg&)>;
    void Then(Step step) { m_steps.push_back(std::move(step)); }
    int RunModal(CVadroDlg& dialog) override;
    bool Done() const { return m_steps.empty(); }
    int runs = 0;

private:
    std::deque<Step> m_steps;
};

// The choosers answer what the test set.
class ScriptedPickers : public IWatermarkPickers {
public:
    bool PickFile(QWidget*, const std::string& folder, std::string* fileGuid) override;
    bool PickAlbumFile(QWidget*, const std::string& albumGuid, std::string* chosenAlbum,
                       std::string* fileGuid) override;
    bool PickColor(QWidget*, std::uint32_t start, std::uint32_t* chosen) override;

    std::string file;            // GUID; empty: the user cancels
    std::string album;           // the album chosen in the album picker
    std::uint32_t color = 0;     // 0 cancels
    std::vector<std::string> asked; // "file:<folder>", "album:<album>", "color:<start>"
};

// A profile's database, the watermark list with its rendering cache, a host,
// and the seams scripted. The manager holds the three samples, saved.
class WatermarkDialogFixture : public DispatchFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A picture file of the size, registered in the database: its FileGUID.
    std::string MakePicture(const std::string& name, int width, int height, unsigned rgb);
    // The sample's definition by its digit.
    static WatermarkInfo Sample(char digit);
    // Writes a PNG of the widget into the build's grab folder.
    static void Grab(QWidget& widget, const std::string& name);
    // From here on the program's own choosers answer, not the script.
    void UsePlainPickers() { m_pickersScope.reset(); }

    FakeWatermarkHost m_host;
    ScriptedModal m_modal;
    ScriptedPickers m_pickers;

private:
    std::unique_ptr<CurrentInstance<IWatermarkAlbumHost>::Scope> m_hostScope;
    std::unique_ptr<CurrentInstance<IModalRunner>::Scope> m_modalScope;
    std::unique_ptr<CurrentInstance<IWatermarkPickers>::Scope> m_pickersScope;
};

} // namespace tulk::test
