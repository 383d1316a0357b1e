/*
 * Moves the old dBASE-style tables into the new SQLite tables, one row at a time. Convert walks a
 * fixed list of steps, and each step's methods pair an old row type with a new record and hand
 * CopyTable a rule that fills the record and writes it through InsertRow. Text blocks follow with
 * CopyBlob once their row is in. A false from any of these travels straight up and ends the
 * conversion, and nothing written before it is undone here. Rows refused by a constraint are no
 * failure; they only raise the shared m_duplicates count.
 */
#include "database/conversion/DBCvter.h"

#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "database/tables/AlbumFlags.h"
#include "database/conversion/ConvertProgress.h"
#include "database/conversion/DBQuery15.h"
#include "database/tables/LiveDB.h"
#include "database/conversion/LiveDB15.h"
#include "database/conversion/XBaseTable.h"
#include "platform/DebugSink.h"

#include <sqlite3.h>

#include <initializer_list>
#include <memory>

namespace {

constexpr const char* kRootAlbumGuid = "00000000000000000000000000000000";
constexpr const char* kDefaultWatermarkGuid = "DEFAULT_WATERMARK_GUID";

// Copies an old binary value into the new row that was just written.
bool CopyBlob(CLiveDB15& source, const CDBTable15& old, const CDBField15& oldBlob, const CTextField15& oldKey,
              CLiveDB& target, const CDBTable& record, const CDBField& newBlob, const CDBField& newKey)
{
    // Both sides are addressed by the old key's value: it finds the value in the old table and
    // then the row in the new one. The new record's key column must therefore have been filled
    // from the same old column before its insert.
    std::string data;
    bool hasValue = false;
    if (!source.GetBlob(old, oldBlob, oldKey, oldKey.GetValue(), data, hasValue))
        return false;
    // No value, or an empty one, counts as success: nothing is written, and the column keeps what
    // the insert gave it.
    if (!hasValue || data.empty())
        return true;
    return target.SetBlob(data.data(), static_cast<int>(data.size()), record, &newBlob, &newKey,
                          oldKey.GetValue());
}

} // namespace

// Only references are kept, so both databases must outlive the converter.
CDBCvter::CDBCvter(CLiveDB15& source, CLiveDB& target) : m_source(source), m_target(target) {}

bool CDBCvter::Convert(IConvertProgress* progress)
{
    using Copy = bool (CDBCvter::*)();
    // One progress text can cover several tables. Its methods run from left to right, and a
    // failing one keeps the rest from running.
    struct Step {
        unsigned text;
        // The list only refers to an array that lives as long as the steps array in Convert, so a
        // Step must not be kept after Convert returns.
        std::initializer_list<Copy> copies;
    };
    // The disk folder text stands twice on purpose of the order below: the local files are copied
    // early and the local paths later, each as a step of its own.
    const Step steps[] = {
        {IDS_CONVERTING_ALBUMS, {&CDBCvter::ConvertAlbumInfo, &CDBCvter::ConvertAlbumToFiles}},
        {IDS_CONVERTING_FILES, {&CDBCvter::ConvertFileInfo}},
        {IDS_CONVERTING_DISK_FOLDERS, {&CDBCvter::ConvertLocalFiles}},
        {IDS_CONVERTING_CONTACTS, {&CDBCvter::ConvertContactBaseInfo}},
        {IDS_CONVERTING_IGNORED_CONTACTS, {&CDBCvter::ConvertBlockedContacts}},
        {IDS_CONVERTING_SIGNATURES, {&CDBCvter::ConvertVuvuRarevSignatures}},
        {IDS_CONVERTING_GROUPS, {&CDBCvter::ConvertDistributionGroupList, &CDBCvter::ConvertGroupToContainedContacts}},
        {IDS_CONVERTING_IGNORED_FOLDERS, {&CDBCvter::ConvertIgnoredFolders}},
        {IDS_CONVERTING_DISK_FOLDERS, {&CDBCvter::ConvertLocalPaths}},
        {IDS_CONVERTING_WATCHED_FOLDERS, {&CDBCvter::ConvertWatchedFolders}},
        {IDS_CONVERTING_SYSTEM,
         {&CDBCvter::ConvertEmail, &CDBCvter::ConvertMsg, &CDBCvter::ConvertInviteBatch,
          &CDBCvter::ConvertInviteRecord, &CDBCvter::ConvertInBox}},
    };
    for (const Step& step : steps) {
        // Told before the copying starts, so the text names the step being worked on, also when
        // that step then fails.
        if (progress)
            progress->SetProgressText(step.text);
        for (const Copy copy : step.copies) {
            if (!(this->*copy)())
                return false;
        }
    }
    // Reached only when every step succeeded; after a failure the count is not reported. The count
    // is never set back, so a second Convert on the same object would add to the first one's
    // number.
    platform::OutputDebugString("CDBCvter: " + std::to_string(m_duplicates) + " duplicate rows left out\n");
    return true;
}

bool CDBCvter::TableFileExists(const std::string& table) const
{
    // A table is one .dbf file in the old folder. Case is ignored because the name's spelling on
    // disk may differ from the table's on a file system that tells upper from lower case.
    return FindFileIgnoringCase(m_source.GetFolder(), table + ".dbf").has_value();
}

bool CDBCvter::InsertRow(const CDBTable& record)
{
    // The error code belongs to the connection, not to the insert, so another statement on the
    // same connection in between would replace it.
    SQLiteWrapper& connection = m_target.GetConnection();
    // Held across the insert and the look at its error code.
    const auto lock = connection.Lock();
    if (m_target.Insert(record))
        return true;
    // The extended code keeps the primary code in its low byte, so the mask brings the constraint
    // kinds down to one value. A unique key failure is 2067 (0x813) and a primary key failure 1555
    // (0x613); both give 0x13, which is 19, SQLITE_CONSTRAINT.
    if ((sqlite3_extended_errcode(connection.Handle()) & 0xFF) == SQLITE_CONSTRAINT) {
        ++m_duplicates;
        // True here means "go on", not "written": callers cannot tell a refused row from a stored
        // one except by the count.
        return true;
    }
    return false;
}

// The rule's answer is about success, not about writing: a rule that passes over a row returns
// true, and false ends the whole table. One old and one record object serve all rows, so a column
// that a rule set only under some condition would carry an earlier row's value into later rows.
template <class Old, class New, class Rule>
bool CDBCvter::CopyTable(Old& old, New& record, Rule rule, bool optional)
{
    // Only a missing file is forgiven. An optional table whose file is there but cannot be read
    // still fails below.
    if (optional && !TableFileExists(old.GetName()))
        return true;
    const std::unique_ptr<CDBQuery15> query = m_source.NewQuery();
    if (!query || !query->SelectAll(old))
        return false;
    for (;;) {
        // The end of the table is told apart from a read error: the return value reports the error
        // and this flag the end. Taking one for the other would pass a half-read table as
        // complete.
        bool endOfData = false;
        if (!query->ReadRecord(old, endOfData))
            return false;
        // Tested before the rule runs, since at the end there is no new row in old and the last
        // one would be written again. An empty table leaves here on the first turn, with success.
        if (endOfData)
            return true;
        // A rule sets the same columns for every row it writes, so the others
        // keep the values the record was made with.
        if (!rule(old, record))
            return false;
    }
}

// Writes two rows for each accepted album: the album itself and its place in the album tree.
bool CDBCvter::ConvertAlbumInfo()
{
    CT_AlbumInfo15 old;
    CT_AlbumInfo record;
    return CopyTable(old, record, [this](const CT_AlbumInfo15& o, CT_AlbumInfo& n) {
        const std::string type = o.AI_AlbumTy.GetValue();
        const std::string offline = o.AI_Offline.GetValue();
        // Only local albums with one of two known type codes and one of two known offline codes
        // are taken; the others are passed over without being counted. The check has to come
        // before the flag is built below, because comparing with a single code would turn an
        // unknown one into a plain false.
        if (o.AI_IsLocal.GetInt() == 0 || (type != "0002" && type != "0003") ||
            (offline != "0002" && offline != "0001"))
            return true;
        n.AlbumUserGUID.SetValue(o.AI_UserGUI.GetValue());
        n.AlbumMachineGUID.SetValue(o.AI_Machine.GetValue());
        // Two old codes are folded into one flag. Type "0003" with offline "0002", for example,
        // passes false and then true; type "0002" with offline "0001" passes true and then false.
        SetAlbumTypeFlag(&n, offline == "0001", type == "0003");
        n.AlbumRatingFlag.SetValue(o.AI_AlbumRa.GetValue());
        n.AlbumGUID.SetValue(o.AI_AlbumGU.GetValue());
        n.AlbumName.SetValue(o.AI_AlbumNa.GetValue());
        n.AlbumDescription.SetValue(o.AI_AlbumDe.GetValue());
        n.AlbumAccessCount.SetValue(o.AI_AlbumAc.GetInt());
        // The time of the conversion, not a date from the old row. It is taken anew for each
        // album, so albums of one run can differ.
        n.AlbumLastUpdateDate.SetValue(GetUtcTimestampNow());
        n.AlbumIsLocal.SetValue(o.AI_IsLocal.GetInt());
        // The offline code is also kept in its old form, beside the type flag that was derived
        // from it.
        n.AlbumOfflineFlag.SetValue(offline);
        n.AlbumReadStatusFlag.SetValue(o.AI_ReadSta.GetValue());
        // The three sizes get the same default id; no watermark is read from the old row.
        n.AlbumWatermarkGUIDLarge.SetValue(kDefaultWatermarkGuid);
        n.AlbumWatermarkGUIDMedium.SetValue(kDefaultWatermarkGuid);
        n.AlbumWatermarkGUIDSmall.SetValue(kDefaultWatermarkGuid);
        n.AllowDownloads.SetValue(1);
        // The album goes in at the top of the tree.
        CT_AParent parent;
        parent.ChildGUID.SetValue(o.AI_AlbumGU.GetValue());
        parent.ParentGUID.SetValue(kRootAlbumGuid);
        // The tree row is tried only if the album row did not fail. Either failure ends the table.
        return InsertRow(n) && InsertRow(parent);
    });
}

bool CDBCvter::ConvertAlbumToFiles()
{
    CT_AlbumToFiles15 old;
    CT_AlbumToFiles record;
    return CopyTable(old, record, [this](const CT_AlbumToFiles15& o, CT_AlbumToFiles& n) {
        const std::string album = o.AF_AlbumGU.GetValue();
        // A link without an album GUID belongs nowhere; true passes over it and lets the copy go
        // on.
        if (album.empty())
            return true;
        CT_AlbumToFiles15 first;
        if (!m_source.SelectOne(first, &first.AF_AlbumGU, album))
            return false;
        if (first.AF_AlbumGU.GetValue() != album)
            return true;
        n.AlbumGUID.SetValue(album);
        n.FileGUID.SetValue(o.AF_FileGUI.GetValue());
        return InsertRow(n);
    });
}

// Copies the local files only. Columns that are not read from the old row are set to the same
// constant for each file.
bool CDBCvter::ConvertFileInfo()
{
    CT_FileInfo15 old;
    CT_FileInfo record;
    return CopyTable(old, record, [this](const CT_FileInfo15& o, CT_FileInfo& n) {
        // Files that are not local are left behind without being counted, and the copy goes on.
        if (o.FI_IsLocal.GetInt() == 0)
            return true;
        n.FileGUID.SetValue(o.FI_FileGUI.GetValue());
        n.PathGUID.SetValue(o.FI_PathGUI.GetValue());
        n.OwnerClientGUID.SetValue(o.FI_OwnCGui.GetValue());
        n.OwnerMachineGUID.SetValue(o.FI_OwnMGui.GetValue());
        n.Name.SetValue(o.FI_Name.GetValue());
        n.Type.SetValue(o.FI_Type.GetValue());
        // The cast matches the new Size column, which takes a 64-bit number.
        n.Size.SetValue(static_cast<int64_t>(o.FI_Size.GetInt()));
        n.Date.SetValue(o.FI_Date.GetValue());
        n.ResX.SetValue(o.FI_ResX.GetInt());
        n.ResY.SetValue(o.FI_ResY.GetInt());
        n.ContentTypeFlag.SetValue("0001");
        n.StatusMark.SetValue(o.FI_StatMar.GetInt());
        // Rows with 0 were passed over above, so 1 holds for each file that gets here. Other
        // non-zero marks of the old table are evened out to 1, whereas ConvertAlbumInfo keeps the
        // old number.
        n.IsLocalFile.SetValue(1);
        n.Rotation.SetValue(o.FI_Rotate.GetInt());
        n.Description.SetValue(o.FI_Descrip.GetValue());
        n.CanDownload.SetValue(1);
        n.DecodeState.SetValue(1);
        // Duration and bitrate start at 0 for media files too; no value for them is taken from the
        // old row.
        n.MediaDuration.SetValue(0);
        n.MediaBitrate.SetValue(0);
        return InsertRow(n);
    });
}

// Takes each row as it is, without the local test of ConvertFileInfo. The PathGUID is not looked
// up here, which matters because the paths are copied only in a later step.
bool CDBCvter::ConvertLocalFiles()
{
    CT_LocalFiles15 old;
    CT_LocalFiles record;
    return CopyTable(old, record, [this](const CT_LocalFiles15& o, CT_LocalFiles& n) {
        n.PathGUID.SetValue(o.LF_PathGUI.GetValue());
        n.Filename.SetValue(o.LF_Filenam.GetValue());
        n.FileGUID.SetValue(o.LF_FileGUI.GetValue());
        return InsertRow(n);
    });
}

// Copies contacts column by column, with no row left out by the rule. The old names are cut short,
// so a new column has to be matched to its source by hand.
bool CDBCvter::ConvertContactBaseInfo()
{
    CT_ContactBaseInfo15 old;
    CT_ContactBaseInfo record;
    return CopyTable(old, record, [this](const CT_ContactBaseInfo15& o, CT_ContactBaseInfo& n) {
        n.UserGUID.SetValue(o.CB_UserGUI.GetValue());
        n.MachineGUID.SetValue(o.CB_Machine.GetValue());
        n.Username.SetValue(o.CB_Usernam.GetValue());
        n.Alias.SetValue(o.CB_Alias.GetValue());
        n.Bio.SetValue(o.CB_Bio.GetValue());
        n.AllowsAdult.SetValue(o.CB_AllowsA.GetInt());
        n.Birthday.SetValue(o.CB_Birthda.GetValue());
        n.GenderFlag.SetValue(o.CB_GenderF.GetValue());
        n.DateAdded.SetValue(o.CB_DateAdd.GetValue());
        n.InternalHostname.SetValue(o.CB_IntHost.GetValue());
        n.InternalPort.SetValue(o.CB_IntPort.GetInt());
        n.ExternalHostname.SetValue(o.CB_ExtHost.GetValue());
        n.ExternalPort.SetValue(o.CB_ExtPort.GetInt());
        // The home proxy's host and port come from the old Rou columns, the one pair here whose
        // names do not match.
        n.HomeProxyHostname.SetValue(o.CB_RouHost.GetValue());
        n.HomeProxyPort.SetValue(o.CB_RouPort.GetInt());
        n.PublicKey.SetValue(o.CB_PublicK.GetValue());
        n.ThemToMeTypeFlag.SetValue(o.CB_ThemToM.GetValue());
        n.MeToThemTypeFlag.SetValue(o.CB_MeToThe.GetValue());
        n.StatusFlag.SetValue(o.CB_StatusF.GetValue());
        n.AvatarFileGUID.SetValue(o.CB_AvatarF.GetValue());
        // Copied as a value and not used as a filter, unlike in the album and file tables:
        // contacts with 0 come over too.
        n.IsLocal.SetValue(o.CB_IsLocal.GetInt());
        n.IsFirewalled.SetValue(o.CB_IsFireW.GetInt());
        n.FullName.SetValue(o.CE_FullNam.GetValue());
        n.City.SetValue(o.CE_City.GetValue());
        n.Country.SetValue(o.CE_Country.GetValue());
        n.Email.SetValue(o.CB_Email.GetValue());
        n.Website.SetValue(o.CE_Website.GetValue());
        n.LocalAlias.SetValue(o.CB_LocalA.GetValue());
        return InsertRow(n);
    });
}

// Blocked contacts stand on their own: the user name is copied along with the GUID, so no row of
// the contact table is needed here.
bool CDBCvter::ConvertBlockedContacts()
{
    CT_BlockedContacts15 old;
    CT_BlockedContacts record;
    return CopyTable(old, record, [this](const CT_BlockedContacts15& o, CT_BlockedContacts& n) {
        n.UserGUID.SetValue(o.CI_UserGUI.GetValue());
        n.UserName.SetValue(o.CI_UserNam.GetValue());
        n.DateBlocked.SetValue(o.CI_DateBlo.GetValue());
        n.ReasonBlockedFlag.SetValue(o.CI_ReasonB.GetValue());
        return InsertRow(n);
    });
}

bool CDBCvter::ConvertVuvuRarevSignatures()
{
    CT_VuvuRarevSignatures15 old;
    CT_VuvuRarevSignatures record;
    return CopyTable(old, record, [this](const CT_VuvuRarevSignatures15& o, CT_VuvuRarevSignatures& n) {
        n.FileGUID.SetValue(o.FA_FileGUI.GetValue());
        n.TypeFlag.SetValue(o.FA_TypeFla.GetValue());
        // The signature travels as an ordinary column in the insert, so no CopyBlob has to follow.
        n.Signature.SetValue(o.FA_Signatu.GetValue());
        n.LastUpdateDate.SetValue(o.FA_LastUpd.GetValue());
        return InsertRow(n);
    });
}

// The groups themselves; their members are rows of another table, copied next in the same step.
// The GroupGUID is kept unchanged, since it is what joins the two.
bool CDBCvter::ConvertDistributionGroupList()
{
    CT_DistributionGroupList15 old;
    CT_DistributionGroupList record;
    return CopyTable(old, record, [this](const CT_DistributionGroupList15& o, CT_DistributionGroupList& n) {
        n.GroupGUID.SetValue(o.GD_GroupGU.GetValue());
        n.GroupName.SetValue(o.GD_GroupNa.GetValue());
        n.GroupDescription.SetValue(o.GD_GroupDe.GetValue());
        return InsertRow(n);
    });
}

// One row for each pair of group and user. Neither GUID is checked against its own table, so a
// membership is copied even if its group or contact was not.
bool CDBCvter::ConvertGroupToContainedContacts()
{
    CT_GroupToContainedContacts15 old;
    CT_GroupToContainedContacts record;
    return CopyTable(old, record, [this](const CT_GroupToContainedContacts15& o, CT_GroupToContainedContacts& n) {
        n.GroupGUID.SetValue(o.GC_GroupGU.GetValue());
        n.UserGUID.SetValue(o.GC_UserGUI.GetValue());
        return InsertRow(n);
    });
}

// The folder's GUID is all that this table's rule carries over.
bool CDBCvter::ConvertIgnoredFolders()
{
    CT_IgnoredLocaLFolderList15 old;
    CT_IgnoredLocaLFolderList record;
    return CopyTable(old, record, [this](const CT_IgnoredLocaLFolderList15& o, CT_IgnoredLocaLFolderList& n) {
        n.FolderGUID.SetValue(o.IF_FolderG.GetValue());
        return InsertRow(n);
    });
}

bool CDBCvter::ConvertLocalPaths()
{
    CT_LocalPaths15 old;
    CT_LocalPaths record;
    return CopyTable(old, record, [this](const CT_LocalPaths15& o, CT_LocalPaths& n) {
        // Paths of the old product ("C:\...") are kept as they were written.
        n.PathName.SetValue(o.LP_PathNam.GetValue());
        // Kept unchanged, as the PathGUIDs that were copied earlier with the files must still find
        // their path.
        n.PathGUID.SetValue(o.LP_PathGUI.GetValue());
        return InsertRow(n);
    });
}

// Names the folder by GUID only, so the GUID has to stay as it was in the old table.
bool CDBCvter::ConvertWatchedFolders()
{
    CT_WatchedLocalFolderList15 old;
    CT_WatchedLocalFolderList record;
    return CopyTable(old, record, [this](const CT_WatchedLocalFolderList15& o, CT_WatchedLocalFolderList& n) {
        n.WatchedFolderGUID.SetValue(o.WF_Watched.GetValue());
        n.WatchedReason.SetValue(o.WF_Reason.GetValue());
        n.WatchedLastDate.SetValue(o.WF_LstDtTm.GetValue());
        return InsertRow(n);
    });
}

// The first of five tables passed to CopyTable as optional: if the old folder has no file for it,
// the method succeeds without writing a row.
bool CDBCvter::ConvertEmail()
{
    CT_Email15 old;
    CT_Email record;
    return CopyTable(
        old, record,
        [this](const CT_Email15& o, CT_Email& n) {
            n.Guid.SetValue(o.EM_Guid.GetValue());
            n.Name.SetValue(o.EM_Name.GetValue());
            n.Address.SetValue(o.EM_Address.GetValue());
            return InsertRow(n);
        },
        true);
}

bool CDBCvter::ConvertMsg()
{
    CT_Msg15 old;
    CT_Msg record;
    return CopyTable(
        old, record,
        [this](const CT_Msg15& o, CT_Msg& n) {
            n.Sequence.SetValue(o.ME_Seq.GetValue());
            // The order matters: SetBlob fills a row found by its Sequence, so the row must be in
            // first. If the insert fails, the text is not tried.
            return InsertRow(n) &&
                   CopyBlob(m_source, o, o.ME_Txt, o.ME_Seq, m_target, n, n.Text, n.Sequence);
        },
        true);
}

// A batch's short columns go in with the insert, while the personal message follows as a binary
// value under the BatchGUID.
bool CDBCvter::ConvertInviteBatch()
{
    CT_InviteBatch15 old;
    CT_InviteBatch record;
    return CopyTable(
        old, record,
        [this](const CT_InviteBatch15& o, CT_InviteBatch& n) {
            n.BatchGUID.SetValue(o.IBBGUID.GetValue());
            n.BatchDate.SetValue(o.IBDate.GetValue());
            n.InviteType.SetValue(o.IBIType.GetValue());
            n.BatchStatus.SetValue(o.IBStatus.GetValue());
            n.InviteMediaType.SetValue(o.IBMeTyp.GetValue());
            n.AlbumGUID.SetValue(o.IBAGUID.GetValue());
            n.AlbumName.SetValue(o.IBAName.GetValue());
            n.AlbumDescription.SetValue(o.IBADesc.GetValue());
            n.AlbumRatingFlag.SetValue(o.IBARate.GetValue());
            n.WebURL.SetValue(o.IBWebURL.GetValue());
            // IBBGUID was copied into BatchGUID above, so the same value finds the message in the
            // old table and the row in the new one.
            return InsertRow(n) &&
                   CopyBlob(m_source, o, o.IBMsg, o.IBBGUID, m_target, n, n.PersonalMsg, n.BatchGUID);
        },
        true);
}

bool CDBCvter::ConvertInviteRecord()
{
    CT_InviteRecord15 old;
    CT_InviteRecord record;
    return CopyTable(
        old, record,
        [this](const CT_InviteRecord15& o, CT_InviteRecord& n) {
            // Refers to the batch that ConvertInviteBatch copied just before; it is kept unchanged
            // and not checked here.
            n.BatchGUID.SetValue(o.IRBGUID.GetValue());
            n.InviteGUID.SetValue(o.IRIGUID.GetValue());
            n.Type.SetValue(o.IRType.GetValue());
            n.Name.SetValue(o.IRName.GetValue());
            n.UserGUID.SetValue(o.IRUGUID.GetValue());
            n.Email.SetValue(o.IREmail.GetValue());
            n.InviteStatus_ActivityDate.SetValue(o.IRStatDT.GetValue());
            n.InviteStatus_Sent.SetValue(o.IRStatSE.GetInt());
            n.InviteStatus_WebViews.SetValue(o.IRStatWV.GetInt());
            n.InviteStatus_VadroViews.SetValue(o.IRStatPV.GetInt());
            // Read as text, unlike the three numeric status columns before it.
            n.InviteStatus_ClientGuidCreated.SetValue(o.IRStatCG.GetValue());
            return InsertRow(n);
        },
        true);
}

// The last table of the conversion. Its message text is a binary value that is written after the
// row, as for messages and invite batches.
bool CDBCvter::ConvertInBox()
{
    CT_InBox15 old;
    CT_InBox record;
    return CopyTable(
        old, record,
        [this](const CT_InBox15& o, CT_InBox& n) {
            n.ArrivalDate.SetValue(o.INDate.GetValue());
            // Also the key for the text block below, so it must hold the old value unchanged.
            n.UniGuid.SetValue(o.INUni.GetValue());
            n.SenderCouponGUID.SetValue(o.INSndrG.GetValue());
            n.TypeFlag.SetValue(o.INType.GetValue());
            n.ReadStatus.SetValue(o.INRStat.GetValue());
            n.LinkWasClicked.SetValue(o.INLinkOk.GetInt());
            n.SenderClientGUID.SetValue(o.INCLGuid.GetValue());
            n.SenderMachineGUID.SetValue(o.INMAGuid.GetValue());
            n.SenderUserName.SetValue(o.INUName.GetValue());
            n.SenderAlias.SetValue(o.INAlias.GetValue());
            n.SenderContentGUID.SetValue(o.INConGd.GetValue());
            n.SenderContentName.SetValue(o.INCoName.GetValue());
            n.SenderContentType.SetValue(o.INCoType.GetValue());
            n.SenderContentRating.SetValue(o.INCoRate.GetValue());
            n.WebURLLink.SetValue(o.INWebLnk.GetValue());
            n.WebURLName.SetValue(o.INWebNam.GetValue());
            n.ServerCoupon.SetValue(o.INSrvLnk.GetValue());
            // A message without text is still complete: CopyBlob returns true when there is
            // nothing to copy.
            return InsertRow(n) &&
                   CopyBlob(m_source, o, o.INText, o.INUni, m_target, n, n.TextDataBlock, n.UniGuid);
        },
        true);
}
