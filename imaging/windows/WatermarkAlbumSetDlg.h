#pragma once

#include "imaging/watermarks/WatermarkInfo.h"
#include "ui/controls/VadroDlg.h"

#include <array>
#include <string>

class CWatermarkWnd;
class QComboBox;

// "Set Album Watermark": which watermarks an album's pictures carry when
// they are handed out: the defaults, none, one for all sizes, or one per
// size. The album's three columns are written on OK.
class CWatermarkAlbumSetDlg : public CVadroDlg {
public:
    enum Mode { UseDefault = 0, NoWatermark = 1, AllSizes = 2, Graduated = 3 };

    CWatermarkAlbumSetDlg(const std::string& albumGuid, QWidget* parent);

    int GetMode() const;
    // The watermark list (12214 all sizes, 12215-12217 small to large).
    QComboBox* GetList(int id) const;
    // The preview over static 12218 (all sizes) to 12221 (large).
    CWatermarkWnd* GetPreview(int staticId) const;
    // The definition an "Edit..." button (12402-12404) stands for now.
    WatermarkInfo WatermarkBehind(int button) const;
    void OnModeChanged();
    void UpdateControls();

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void LoadAlbum();
    void FillList(QComboBox* list, int select);
    void RefreshPreview(int listId);
    void OnEdit(int button);
    void OnManage();
    void OnOk();
    std::string SelectedGuid(int listId) const;

    std::string m_albumGuid;
    std::array<std::string, 3> m_guids;
    std::array<CWatermarkWnd*, 4> m_previews{};
};
