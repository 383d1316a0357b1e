#pragma once

#include "ui/account/options/windows/OptionDialog.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

class CStaticPic;
namespace platform {
class QtCallQueue;
}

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
    ~COptionDialog_MoreAboutMe() override;

    bool OnPageChange(int reason) override;

    // "Choose...": the file picker, then TakeChosenFiles with its answer.
    void OnChoose();
    // What the picker answered: its folder becomes "LastAvatarDir" and one
    // chosen file with a local path becomes the avatar. A file whose stored
    // thumbnail shows is taken at once; any other is first made into a
    // thumbnail on the picture dispatcher, and one that gives no picture is
    // refused with the decode failure message, the avatar staying as it was.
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
    // The avatar's stored thumbnail, or the picture given (null: none).
    void ShowPicture();
    void ShowPicture(QImage picture);
    void SetAvatarChanged();

    QImage m_picture;
    // Brings the thumbnail of a chosen file back to this page.
    std::unique_ptr<platform::QtCallQueue> m_calls;
};
