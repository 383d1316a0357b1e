/*
 * Answers text commands, each with a line that starts with "ok" or "error". Run splits the line
 * and hands its words to one of three handlers, which share the settings and the core source given
 * to the constructor. The two handlers for the own profile write the settings first and then build
 * or upload from them, so what one command stored stays for the next. The dialog handler instead
 * looks up a contact, opens its profile and pumps Qt events until the awaited fields show or a
 * deadline passes.
 */
#include "tests/ui/account/windows/client/ProfileClient.h"

#include "app/services/NetworkCoreSource.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "core/settings/NetworkPassword.h"
#include "core/text/TextFormat.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/directory/CheckServerReply.h"
#include "netcore/VadroNetCore.h"
#include "protocol/CsmMessage.h"
#include "tests/support/CoreServerExchange.h"
#include "tests/support/WaitFor.h"
#include "ui/account/Avatars.h"
#include "ui/account/ProfileExchange.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/UiTheme.h"
#include "ui/people/windows/ProfileDlg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QString>
#include <QThread>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tulk::test {

namespace {

// CheckServerReply judges the outcome of the exchange and the reply together, so a true result
// covers both. Each request gets an exchange of its own.
bool Sent(IRequestSender& core, const csm::message& request)
{
    csm::message reply;
    CoreServerExchange exchange(core);
    return CheckServerReply(exchange.Exchange(request, reply), reply);
}

// qobject_cast gives null for a missing control as well as for one that is no QLabel, so both read
// as empty text. The wait in ShowProfile takes empty text to mean "not filled yet".
std::string Shown(const CProfileDlg& dialog, int id)
{
    const auto* label = qobject_cast<const QLabel*>(GetDlgItem(dialog, id));
    return label ? label->text().toStdString() : std::string();
}

} // namespace

ProfileClient::ProfileClient(CLiveOption& settings, const INetworkCoreSource& cores)
    : m_settings(settings), m_cores(cores)
{
    // The profile options the sign-in client leaves out.
    for (const char* name :
         {"UserFullName", "UserCity", "UserCountry", "UserBio", "UserEmail", "UserURL", "AvatarFileGUID", "AvatarMD5"})
        m_settings.RegisterString(name, "Profile", "", true);
    for (const char* name : {"UserGender", "ShowAdultContent"})
        m_settings.RegisterDWORD(name, "Profile", 0, true);
    // Registered with no text or number: SendOwnProfile stores the bytes of a SystemTime here.
    m_settings.Register("UserBirthday", "Profile", CLiveOption::OPTION_BINARY, 0);
}

// Words are split at white space, so a path with a space in it ends at the space, and a missing
// word arrives as an empty string. An unknown name gives nullopt, not an error text, so the caller
// can tell it from a command that failed.
std::optional<std::string> ProfileClient::Run(const std::string& line)
{
    std::istringstream words(line);
    std::string name;
    std::string argument;
    words >> name >> argument;
    if (name == "myprofile")
        return SendOwnProfile(argument);
    if (name == "myavatar")
        return UploadAvatar(argument);
    if (name == "profile") {
        std::string path;
        words >> path;
        return ShowProfile(argument, path);
    }
    return std::nullopt;
}

std::string ProfileClient::SendOwnProfile(const std::string& alias)
{
    // The settings come first because both requests below are built from them. They keep these
    // values even when the answer is an error.
    m_settings.SetString("ScreenName", alias, true);
    m_settings.SetString("UserFullName", "Alice Liddell", true);
    m_settings.SetString("UserCity", "Oxford", true);
    m_settings.SetDWORD("UserGender", 1, true);
    SystemTime birthday;
    birthday.wYear = 1999;
    birthday.wMonth = 7;
    birthday.wDay = 4;
    // The whole structure is stored, not a text: 4 July 1999 is wYear 1999, wMonth 7 (months count
    // from 1) and wDay 4.
    m_settings.SetBinary("UserBirthday", &birthday, sizeof birthday, true);
    VadroNetCore* const core = m_cores.Core();
    if (core == nullptr)
        return "error no core";
    if (!Sent(*core, *BuildSetProfileRequest(m_settings)))
        return "error SetProfile";
    // Sent only once the server has taken "SetProfile", so this error means that the first request
    // did get through.
    if (!Sent(*core, *BuildUpdateNetworkIdentityRequest(m_settings, LoadNetworkPassword(m_settings))))
        return "error UpdateNetworkIdentity";
    return "ok";
}

std::string ProfileClient::UploadAvatar(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // Stream buffer iterators take every byte, white space included. A file that can't be opened
    // gives an empty string, which is answered with "error upload" below if there is a core.
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    SetOwnAvatar(m_settings, bytes);
    VadroNetCore* const core = m_cores.Core();
    if (core == nullptr)
        return "error no core";
    CoreServerExchange exchange(*core);
    std::string md5;
    // The order matters: nothing is uploaded without bytes, and the MD5 is read from the settings
    // only after the upload has succeeded.
    if (bytes.empty() || !UploadOwnAvatar(m_settings, exchange) || !m_settings.GetStdString("AvatarMD5", md5))
        return "error upload";
    return "ok " + md5;
}

std::string ProfileClient::ShowProfile(const std::string& guid, const std::string& path)
{
    std::string username;
    std::string alias;
    {
        // Attach takes over the reference that FindContactObject hands out. The block drops it
        // before the dialog opens, so the two names are copied out as strings.
        CLiveObjectPtr<CLiveObject> contact;
        contact.Attach(FindContactObject(guid.c_str()));
        const CT_ContactBaseInfo* const record = ContactRecord(contact.get());
        if (!record)
            return "error contact";
        username = record->Username.GetValue();
        alias = record->Alias.GetValue();
    }
    GetUiTheme().Init();
    if (!m_images.Start())
        return "error pictures";
    CProfileDlg dialog(nullptr);
    dialog.SetContact(guid, username, alias);
    dialog.InitDialog();
    dialog.show();
    // The server's answers land in the contact's record, whose change
    // refills the dialog; the picture comes after its download. Half the
    // tests' bound, so that the answer tells what was shown.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs / 2);
    // The alias and user name are handed to the dialog before it opens and prove nothing about the
    // server. The full name and the picture arrive separately, so both are awaited.
    const auto filled = [&] { return dialog.ShowsAvatar() && !Shown(dialog, CProfileDlg::kFullNameId).empty(); };
    while (!filled() && std::chrono::steady_clock::now() < deadline) {
        // The dialog lives on this thread, so its queued events run only when pumped here. The
        // short sleep keeps the loop from taking a whole processor.
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    // Each label is followed by "|", so an empty one still keeps its place: six labels give six
    // bars, with "avatar" or "no avatar" after the last.
    std::string fields;
    for (const int id : {CProfileDlg::kAliasLabelId, CProfileDlg::kUserLabelId, CProfileDlg::kFullNameId,
                         CProfileDlg::kGenderId, CProfileDlg::kBirthdayId, CProfileDlg::kCityId})
        fields += Shown(dialog, id) + "|";
    fields += dialog.ShowsAvatar() ? "avatar" : "no avatar";
    // Asked again rather than remembered, so a field filled in the last pass still counts.
    if (!filled())
        return "error timeout " + fields;
    if (!dialog.grab().save(QString::fromStdString(path)))
        return "error grab";
    return "ok " + fields;
}

} // namespace tulk::test
