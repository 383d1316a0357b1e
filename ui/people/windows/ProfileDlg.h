#pragma once

#include "ui/controls/VadroDlg.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

class Bitmap32;
class CLiveEvent;
class CT_ContactBaseInfo;

namespace platform {
class QtCallQueue;
class QtMessageTarget;
}

// "Contact": another member's profile as this client knows it, with the
// local alias under which the member is shown here. Opening it asks the
// server for the member's profile and avatar list; the answers land in the
// contact's record, whose change refills the dialog. OK stores a changed
// alias and answers IDOK; Escape cancels.
class CProfileDlg : public CVadroDlg {
public:
    static constexpr int kTemplateId = 14051;
    static constexpr std::uint32_t kContactsChangedMessage = 1125;
    static constexpr int kPictureId = 10147;
    static constexpr int kNamesFrameId = 4085;
    static constexpr int kPictureFrameId = 4086;
    static constexpr int kLocalAliasFrameId = 4087;
    static constexpr int kAliasLabelId = 12069;
    static constexpr int kUserLabelId = 12070;
    static constexpr int kFullNameId = 12079;
    static constexpr int kGenderId = 12071;
    static constexpr int kBirthdayId = 4200;
    static constexpr int kBioId = 12072;
    static constexpr int kCityId = 12073;
    static constexpr int kCountryId = 12074;
    static constexpr int kEmailId = 12075;
    static constexpr int kWebsiteId = 12077;
    static constexpr int kLocalAliasId = 4192;
    static constexpr int kMaxLocalAlias = 40;

    explicit CProfileDlg(QWidget* parent);
    ~CProfileDlg() override;
    CProfileDlg(const CProfileDlg&) = delete;
    CProfileDlg& operator=(const CProfileDlg&) = delete;

    // Before the dialog runs.
    void SetContact(const std::string& contactGuid, const std::string& username, const std::string& alias);
    // Whether a picture of the contact (not the default one) is shown.
    [[nodiscard]] bool ShowsAvatar() const { return m_hasAvatar; }

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void Fill(const CT_ContactBaseInfo& record);
    void DecodePicture(std::string bytes);
    void ShowPicture(const Bitmap32* bitmap);
    void OnContactsChanged();
    void OnOk();
    void SetItemText(int id, const std::string& text);

    std::string m_guid;
    std::string m_username;
    std::string m_alias;
    bool m_hasAvatar = false;
    QImage m_picture;        // what the round picture shows
    QImage m_defaultPicture; // the picture of a member without one
    CLiveEvent* m_contactsEvent = nullptr;
    std::uint32_t m_cookie = 0;
    std::shared_ptr<platform::QtMessageTarget> m_target;
    std::unique_ptr<platform::QtCallQueue> m_calls;
};
