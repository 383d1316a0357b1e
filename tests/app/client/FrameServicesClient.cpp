/*
 * Answers three text commands against the program's frame services and the media file cache, each
 * with a line that begins with "ok" or "error". Run picks the command, and an empty optional tells
 * the caller that the line is not one of them. For the connections, StatusReader is the current
 * modal runner while the service opens its dialog, so the rows are read from the dialog's list and
 * no person is needed. For a copy, the file's record is read first and the cache is then asked
 * under one profile after another.
 */
#include "tests/app/client/FrameServicesClient.h"

#include "app/services/windows/ConnectionStatusDlg.h"
#include "core/runtime/CurrentInstance.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "media/graphs/EncoderProfile.h"
#include "media/graphs/StreamProfile.h"
#include "ui/controls/DialogTemplate.h"

#include <QTreeWidget>

#include <filesystem>
#include <vector>

namespace tulk::test {

namespace {

// Stands in for the member at the connection status dialog: reads its rows
// once they are filled, and closes it.
class StatusReader : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        auto* const status = dynamic_cast<CConnectionStatusDlg*>(&dialog);
        // Some other dialog came up: the cancel code returned here makes Connections answer "error
        // dialog".
        if (status == nullptr)
            return IDCANCEL;
        status->InitDialog();
        const QTreeWidget& list = status->List();
        // Rows a at h1 and b at h2 give " a@h1|b@h2". The leading blank comes with the first row,
        // so an empty list leaves the answer at a bare "ok".
        for (int row = 0; row < list.topLevelItemCount(); ++row)
            rows += (row == 0 ? " " : "|") + list.topLevelItem(row)->text(0).toStdString() + "@" +
                    list.topLevelItem(row)->text(1).toStdString();
        return IDOK;
    }
    std::string rows;
};

} // namespace

FrameServicesClient::FrameServicesClient(CLiveOption& settings, const INetworkCoreSource& cores)
    : m_settings(settings), m_connections(cores)
{
}

std::optional<std::string> FrameServicesClient::Run(const std::string& line)
{
    if (line == "albumschanged") {
        m_services.NotifyAlbumsChanged(1);
        return "ok";
    }
    if (line == "connections")
        return Connections();
    if (line.rfind("copy ", 0) == 0)
        return Copy(line.substr(5));
    return std::nullopt;
}

std::string FrameServicesClient::Connections()
{
    StatusReader reader;
    const CurrentInstance<IModalRunner>::Scope scope{reader};
    if (m_services.ConnectionStatus(nullptr) != IDOK)
        return "error dialog";
    return "ok" + reader.rows;
}

std::string FrameServicesClient::Copy(const std::string& file)
{
    CT_FileInfo record;
    if (!DB_GetFileInfo(file, &record) || record.FileGUID.GetValue().empty())
        return "error none";
    std::string answer = "ok " + std::to_string(record.DecodeState.GetValue());
    // The copy of the profile the settings choose now, else of any profile:
    // the settings the copy was made under may have changed since.
    int chosen = -1;
    (void)ChooseStreamProfile(m_settings, chosen);
    // The chosen profile goes first and comes round again in the full list: with 2 chosen of four,
    // the order is 2, 0, 1, 2, 3. The first hit returns, so the repeat costs at most one more
    // lookup.
    std::vector<int> indexes{chosen};
    for (unsigned index = 0; index < kEncoderProfileCount; ++index)
        indexes.push_back(static_cast<int>(index));
    for (const int index : indexes) {
        std::string key;
        std::string path;
        std::error_code error;
        // A choice still at -1 is skipped here. A path the cache knows but whose file is gone is
        // passed over too, and the error code overload keeps the file check from throwing.
        if (index >= 0
            && MediaFileCache_GetFilePath(file, record.Date.GetValue(),
                                          MediaFileCache_MakeStreamKey(key, std::to_string(index), -1), path) == 1
            && std::filesystem::is_regular_file(path, error))
            return answer + " " + std::to_string(std::filesystem::file_size(path, error));
    }
    return answer + " none";
}

} // namespace tulk::test
