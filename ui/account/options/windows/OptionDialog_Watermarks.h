#pragma once

#include "imaging/watermarks/WatermarkInfo.h"
#include "ui/account/options/windows/OptionDialog.h"

#include <array>
#include <string>

class CWatermarkWnd;
class QComboBox;

// "Watermarks": the default watermarks of the albums that follow the
// defaults, none, one for every picture size or one per size, with live
// previews; and whether local previews show watermarks. The defaults are
// stored on OK; the watermark manager's own edits take effect at once.
class COptionDialog_Watermarks : public COptionDialog {
public:
    enum Mode { NoDefault = 0, AllSizes = 1, Graduated = 2 };

    explicit COptionDialog_Watermarks(CLiveOption& options);

    static constexpr int kTemplateId = 15014;
    static constexpr int kModeId = 12232;
    static constexpr int kAllListId = 12214;
    static constexpr std::array<int, 3> kSizeListIds = {12215, 12216, 12217};
    static constexpr std::array<int, 4> kPreviewIds = {12218, 12219, 12220, 12221};
    static constexpr int kManageId = 12178;
    static constexpr std::array<int, 3> kEditIds = {12402, 12403, 12404};
    static constexpr int kShowWatermarksId = 11042;
    static constexpr int kAllLabelId = 12236;
    static constexpr std::array<int, 3> kSizeLabelIds = {12233, 12234, 12235};

    int GetMode() const;
    QComboBox* GetList(int id) const;
    // The preview over a static (12218 all sizes to 12221 large).
    CWatermarkWnd* GetPreview(int staticId) const;
    // The watermark an "Edit..." button stands for now; a reset record for none.
    WatermarkInfo WatermarkBehind(int button) const;
    void OnModeChanged();

    void SaveControls(int controlId) override;

protected:
    void PreparePage() override;

private:
    void FillList(QComboBox& list, int select);
    void RefreshPreview(int listId);
    std::string SelectedGuid(int listId) const;
    void OnEdit(int button);
    void OnManage();

    std::array<CWatermarkWnd*, 4> m_previews{};
};
