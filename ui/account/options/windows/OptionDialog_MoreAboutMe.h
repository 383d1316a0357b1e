#pragma once

#include "ui/account/options/windows/OptionDialog.h"

#include <QImage>

#include <string>
#include <vector>

class CStaticPic;

// "More About Me": full name, gender, birthday and biography bound, and the
// avatar picture, which "Choose..." and "Remove" change at once (also when
// the dialog is then cancelled).
class COptionDialog_MoreAboutMe : public COptionDialog {
public:
    static constexpr int kTemplateId = 15005;
    static constexpr int kFullNameId = 11004;
    static constexpr int kBioId = 11005;
    static constexpr int kGenderId = 11018;
    static constexpr int kBirthdayId = 11019;
    static constexpr int kPictureId = 11026;
    static constexpr int kChooseId = 11027;
    static constexpr int kRemoveId = 11028;

    explicit COptionDialog_MoreAboutMe(CLiveOption& options);

    bool OnPageChange(int reason) override;

    // "Choose...": the file picker, then TakeChosenFiles with its answer.
    void OnChoose();
    // What the picker answered: its folder becomes "LastAvatarDir" and one
    // chosen file with a local path becomes the avatar.
    void TakeChosenFiles(const std::vector<std::string>& fileGuids, const std::string& folder);
    // "Remove": no avatar from now on.
    void OnRemove();
    // The picture shown; null when none.
    const QImage* Picture() const;

protected:
    void PreparePage() override;
    void PageLoaded() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void ShowPicture();
    void SetAvatarChanged();

    QImage m_picture;
};
