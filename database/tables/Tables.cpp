/*
 * Describes the schema of the database files in code: each constructor names its table and then
 * ties each member field to a column name through AddColumn. The fields are already constructed
 * when a constructor body runs, so they can be handed over there. The calls follow the order of
 * the members in the header, and each column name equals its member's name. Text fields pass a
 * length as third argument; the GUID, flag, number, date, bool and memo fields pass none.
 * CreateSchema only lays down tables that are missing, so a column added here does not reach a
 * table that already exists in a file.
 */
#include "database/tables/Tables.h"

// Neither column identifies a row alone: a match on AlbumGUID covers the whole album, so
// addressing one file in one album takes both, as with SelectOne2 or Delete2.
CT_AlbumToFiles::CT_AlbumToFiles()
{
    SetTableName("AlbumToFiles");
    AddColumn(AlbumGUID, "AlbumGUID");
    AddColumn(FileGUID, "FileGUID");
}

CT_AlbumInfo::CT_AlbumInfo()
{
    SetTableName("AlbumInfo");
    AddColumn(AlbumUserGUID, "AlbumUserGUID");
    AddColumn(AlbumMachineGUID, "AlbumMachineGUID");
    AddColumn(AlbumTypeFlag, "AlbumTypeFlag");
    AddColumn(AlbumRatingFlag, "AlbumRatingFlag");
    // The album's own GUID stands fifth, after the owner's GUIDs and two flags. Record operations
    // take the key as a field pointer, so a key need not be the first column.
    AddColumn(AlbumGUID, "AlbumGUID");
    AddColumn(AlbumName, "AlbumName", 40);
    AddColumn(AlbumDescription, "AlbumDescription", 60);
    AddColumn(AlbumAccessCount, "AlbumAccessCount");
    AddColumn(AlbumLastUpdateDate, "AlbumLastUpdateDate");
    AddColumn(AlbumIsLocal, "AlbumIsLocal");
    AddColumn(AlbumOfflineFlag, "AlbumOfflineFlag");
    AddColumn(AlbumReadStatusFlag, "AlbumReadStatusFlag");
    AddColumn(AlbumWatermarkGUIDLarge, "AlbumWatermarkGUIDLarge");
    AddColumn(AlbumWatermarkGUIDMedium, "AlbumWatermarkGUIDMedium");
    AddColumn(AlbumWatermarkGUIDSmall, "AlbumWatermarkGUIDSmall");
    AddColumn(AllowDownloads, "AllowDownloads");
}

// Uses the same album and file pair as AlbumToFiles, so finding one TransGUID takes both GUIDs.
CT_AlbumFileTrans::CT_AlbumFileTrans()
{
    SetTableName("AlbumFileTrans");
    AddColumn(AlbumGUID, "AlbumGUID");
    AddColumn(FileGUID, "FileGUID");
    AddColumn(TransGUID, "TransGUID");
}

CT_ContactBaseInfo::CT_ContactBaseInfo()
{
    SetTableName("ContactBaseInfo");
    AddColumn(UserGUID, "UserGUID");
    AddColumn(MachineGUID, "MachineGUID");
    AddColumn(Username, "Username", 40);
    AddColumn(Alias, "Alias", 40);
    AddColumn(Bio, "Bio", 60);
    AddColumn(AllowsAdult, "AllowsAdult");
    AddColumn(Birthday, "Birthday");
    AddColumn(GenderFlag, "GenderFlag");
    AddColumn(DateAdded, "DateAdded");
    AddColumn(InternalHostname, "InternalHostname", 128);
    AddColumn(InternalPort, "InternalPort");
    AddColumn(ExternalHostname, "ExternalHostname", 128);
    AddColumn(ExternalPort, "ExternalPort");
    AddColumn(HomeProxyHostname, "HomeProxyHostname", 128);
    AddColumn(HomeProxyPort, "HomeProxyPort");
    AddColumn(HomeProxyNodeID, "HomeProxyNodeID", 50);
    AddColumn(PublicKey, "PublicKey", 254);
    // The two directions are stored apart, since what the contact is to the user can differ from
    // what the user is to the contact.
    AddColumn(ThemToMeTypeFlag, "ThemToMeTypeFlag");
    AddColumn(MeToThemTypeFlag, "MeToThemTypeFlag");
    AddColumn(StatusFlag, "StatusFlag");
    AddColumn(AvatarFileGUID, "AvatarFileGUID");
    AddColumn(IsFirewalled, "IsFirewalled");
    AddColumn(IsLocal, "IsLocal");
    AddColumn(Version, "Version", 40);
    AddColumn(FullName, "FullName", 40);
    AddColumn(City, "City", 30);
    AddColumn(Country, "Country", 30);
    AddColumn(Email, "Email", 80);
    AddColumn(Website, "Website", 254);
    // GetContactRecordDisplayName tries this before Alias and Username, so a value here hides both
    // of them.
    AddColumn(LocalAlias, "LocalAlias", 40);
    AddColumn(TotalSlots, "TotalSlots");
    AddColumn(ActiveSlots, "ActiveSlots");
}

CT_BlockedContacts::CT_BlockedContacts()
{
    SetTableName("BlockedContacts");
    AddColumn(UserGUID, "UserGUID");
    // Spelled UserName here but Username in ContactBaseInfo. SQLite ignores ASCII case in column
    // names, but the C++ members must be written exactly.
    AddColumn(UserName, "UserName", 40);
    AddColumn(DateBlocked, "DateBlocked");
    AddColumn(ReasonBlockedFlag, "ReasonBlockedFlag");
}

CT_VuvuRarevSignatures::CT_VuvuRarevSignatures()
{
    // The stored table name differs from the class name, unlike in the other records. SQL text
    // must use this name, and changing it would make the code look for another table than the one
    // in existing files.
    SetTableName("TwinspotSignatures");
    AddColumn(FileGUID, "FileGUID");
    // Part of what identifies a row: one file can have a signature for each type, so FileGUID
    // alone may match several rows.
    AddColumn(TypeFlag, "TypeFlag");
    AddColumn(Signature, "Signature", 235);
    AddColumn(LastUpdateDate, "LastUpdateDate");
}

CT_FileInfo::CT_FileInfo()
{
    SetTableName("FileInfo");
    AddColumn(FileGUID, "FileGUID");
    AddColumn(PathGUID, "PathGUID");
    AddColumn(OwnerClientGUID, "OwnerClientGUID");
    AddColumn(OwnerMachineGUID, "OwnerMachineGUID");
    // The length is the same 207 that LocalFiles gives Filename and Viewed gives Name, so a file
    // name that fits one column fits the others.
    AddColumn(Name, "Name", 207);
    AddColumn(Type, "Type", 10);
    // A 64-bit field, because a file of 3,000,000,000 bytes is already past the 32-bit signed
    // limit of 2,147,483,647.
    AddColumn(Size, "Size");
    AddColumn(Date, "Date");
    AddColumn(ResX, "ResX");
    AddColumn(ResY, "ResY");
    AddColumn(ContentTypeFlag, "ContentTypeFlag");
    AddColumn(StatusMark, "StatusMark");
    AddColumn(IsLocalFile, "IsLocalFile");
    AddColumn(Rotation, "Rotation");
    AddColumn(Description, "Description", 60);
    AddColumn(CanDownload, "CanDownload");
    AddColumn(DecodeState, "DecodeState");
    // PluginMediaFacts gives durations in milliseconds and bitrates in bits per second; in those
    // units 90 seconds is 90000.
    AddColumn(MediaDuration, "MediaDuration");
    AddColumn(MediaBitrate, "MediaBitrate");
}

CT_DistributionGroupList::CT_DistributionGroupList()
{
    SetTableName("DistributionGroupList");
    AddColumn(GroupGUID, "GroupGUID");
    AddColumn(GroupName, "GroupName", 40);
    AddColumn(GroupDescription, "GroupDescription", 60);
}

// A contact in three groups takes three rows, and a group with three contacts takes three as well;
// one membership is found by both GUIDs.
CT_GroupToContainedContacts::CT_GroupToContainedContacts()
{
    SetTableName("GroupToContainedContacts");
    AddColumn(GroupGUID, "GroupGUID");
    AddColumn(UserGUID, "UserGUID");
}

// The row has no other data, so its presence alone marks the folder as ignored.
CT_IgnoredLocaLFolderList::CT_IgnoredLocaLFolderList()
{
    SetTableName("IgnoredLocaLFolderList");
    AddColumn(FolderGUID, "FolderGUID");
}

CT_LocalFiles::CT_LocalFiles()
{
    SetTableName("LocalFiles");
    AddColumn(PathGUID, "PathGUID");
    // Holds the name without its folder. Two folders can each contain a file of the same name, so
    // a lookup needs PathGUID as well.
    AddColumn(Filename, "Filename", 207);
    AddColumn(FileGUID, "FileGUID");
}

// Translates between a folder's path text and its GUID; LocalFiles stores only the GUID, so the
// path text comes from here.
CT_LocalPaths::CT_LocalPaths()
{
    SetTableName("LocalPaths");
    AddColumn(PathName, "PathName", 207);
    AddColumn(PathGUID, "PathGUID");
}

CT_WatchedLocalFolderList::CT_WatchedLocalFolderList()
{
    SetTableName("WatchedLocalFolderList");
    AddColumn(WatchedFolderGUID, "WatchedFolderGUID");
    AddColumn(WatchedReason, "WatchedReason");
    AddColumn(WatchedLastDate, "WatchedLastDate");
}

CT_ProcessedActionList::CT_ProcessedActionList()
{
    SetTableName("ProcessedActionList");
    AddColumn(ProcessedAction, "ProcessedAction", 12);
}

CT_Email::CT_Email()
{
    SetTableName("Email");
    AddColumn(Guid, "Guid");
    AddColumn(Name, "Name", 40);
    // Has the same length of 80 as the Email columns of ContactBaseInfo and InviteRecord, so an
    // address can be copied between them without outgrowing its column.
    AddColumn(Address, "Address", 80);
}

CT_Msg::CT_Msg()
{
    SetTableName("Msg");
    AddColumn(Sequence, "Sequence");
    // A memo column takes no length. SetBlob and GetBlob are the record operations that move such
    // data, with this field passed as blobField.
    AddColumn(Text, "Text");
}

CT_InviteBatch::CT_InviteBatch()
{
    SetTableName("InviteBatch");
    AddColumn(BatchGUID, "BatchGUID");
    AddColumn(BatchDate, "BatchDate");
    AddColumn(InviteType, "InviteType");
    AddColumn(BatchStatus, "BatchStatus");
    AddColumn(InviteMediaType, "InviteMediaType");
    AddColumn(AlbumGUID, "AlbumGUID");
    // The album's name, description and rating are copied into the batch, with the lengths
    // AlbumInfo uses, so the batch keeps its own values when the album row changes later.
    AddColumn(AlbumName, "AlbumName", 40);
    AddColumn(AlbumDescription, "AlbumDescription", 60);
    AddColumn(AlbumRatingFlag, "AlbumRatingFlag");
    AddColumn(WebURL, "WebURL", 240);
    AddColumn(PersonalMsg, "PersonalMsg");
}

CT_InviteRecord::CT_InviteRecord()
{
    SetTableName("InviteRecord");
    // Links the invitee to its InviteBatch row. A batch sent to five people has five rows with
    // this value, told apart by InviteGUID.
    AddColumn(BatchGUID, "BatchGUID");
    AddColumn(InviteGUID, "InviteGUID");
    AddColumn(Type, "Type");
    AddColumn(Name, "Name", 40);
    AddColumn(UserGUID, "UserGUID");
    AddColumn(Email, "Email", 80);
    AddColumn(InviteStatus_ActivityDate, "InviteStatus_ActivityDate");
    AddColumn(InviteStatus_Sent, "InviteStatus_Sent");
    AddColumn(InviteStatus_WebViews, "InviteStatus_WebViews");
    AddColumn(InviteStatus_VadroViews, "InviteStatus_VadroViews");
    AddColumn(InviteStatus_ClientGuidCreated, "InviteStatus_ClientGuidCreated");
}

CT_Activity::CT_Activity()
{
    SetTableName("Activity");
    AddColumn(ClientGuid, "ClientGuid");
    AddColumn(ContentGuid, "ContentGuid");
    AddColumn(Type, "Type");
    AddColumn(Date, "Date");
    AddColumn(Action, "Action");
    AddColumn(ClientName, "ClientName", 40);
    // GetActivityClientDisplayName prefers this to ClientName. Both are stored in the row, so a
    // name can be shown without reading the contact table.
    AddColumn(ClientAlias, "ClientAlias", 40);
    AddColumn(ContentName, "ContentName", 40);
    AddColumn(ContentDesc, "ContentDesc", 60);
    AddColumn(WasPrivate, "WasPrivate");
    AddColumn(WasAdult, "WasAdult");
    AddColumn(ContentType, "ContentType");
    AddColumn(FileSize, "FileSize");
    // Running time and bitrate are 64-bit here, while FileInfo keeps its duration and bitrate in
    // plain int fields; copying from here to there can narrow a value.
    AddColumn(RunningTime, "RunningTime");
    AddColumn(ResX, "ResX");
    AddColumn(ResY, "ResY");
    AddColumn(Bitrate, "Bitrate");
}

CT_InBox::CT_InBox()
{
    SetTableName("InBox");
    AddColumn(ArrivalDate, "ArrivalDate");
    // Identifies the received item itself; the sender, content and coupon GUIDs in the row refer
    // to other things.
    AddColumn(UniGuid, "UniGuid");
    AddColumn(SenderCouponGUID, "SenderCouponGUID");
    AddColumn(TypeFlag, "TypeFlag");
    AddColumn(ReadStatus, "ReadStatus");
    AddColumn(LinkWasClicked, "LinkWasClicked");
    AddColumn(SenderClientGUID, "SenderClientGUID");
    AddColumn(SenderMachineGUID, "SenderMachineGUID");
    AddColumn(SenderUserName, "SenderUserName", 40);
    AddColumn(SenderAlias, "SenderAlias", 40);
    AddColumn(SenderContentGUID, "SenderContentGUID");
    AddColumn(SenderContentName, "SenderContentName", 40);
    AddColumn(SenderContentType, "SenderContentType");
    AddColumn(SenderContentRating, "SenderContentRating");
    AddColumn(WebURLLink, "WebURLLink", 240);
    AddColumn(WebURLName, "WebURLName", 254);
    AddColumn(ServerCoupon, "ServerCoupon");
    AddColumn(TextDataBlock, "TextDataBlock");
}

CT_Watermark::CT_Watermark()
{
    SetTableName("Watermark");
    AddColumn(Name, "Name", 80);
    AddColumn(WatermarkGUID, "WatermarkGUID");
    AddColumn(LeftLogoGUID, "LeftLogoGUID");
    AddColumn(LeftLogoWidth, "LeftLogoWidth");
    AddColumn(LeftLogoHeight, "LeftLogoHeight");
    AddColumn(LeftLogoCalcTransparentColor, "LeftLogoCalcTransparentColor");
    AddColumn(RightLogoGUID, "RightLogoGUID");
    AddColumn(RightLogoWidth, "RightLogoWidth");
    AddColumn(RightLogoHeight, "RightLogoHeight");
    AddColumn(RightLogoCalcTransparentColor, "RightLogoCalcTransparentColor");
    AddColumn(TextFont, "TextFont", 254);
    AddColumn(TextContent, "TextContent", 254);
    AddColumn(TextJustification, "TextJustification");
    AddColumn(WatermarkOrientation, "WatermarkOrientation");
    // Scales, offsets and opacity are doubles, so a fraction such as 0.5 is kept; the logo sizes
    // above are whole numbers.
    AddColumn(WatermarkWidthScale, "WatermarkWidthScale");
    AddColumn(WatermarkHeightScale, "WatermarkHeightScale");
    AddColumn(WatermarkXOffset, "WatermarkXOffset");
    AddColumn(WatermarkYOffset, "WatermarkYOffset");
    AddColumn(WatermarkOpacity, "WatermarkOpacity");
    AddColumn(ScaleToFit, "ScaleToFit");
    AddColumn(TileWatermark, "TileWatermark");
    AddColumn(WMOrder, "WMOrder");
}

CT_Editor::CT_Editor()
{
    SetTableName("Editor");
    AddColumn(EditorGUID, "EditorGUID");
    AddColumn(Name, "Name", 80);
    // Allows 1024 characters, far more than the 207 of LocalPaths, so a path that fits here may
    // not fit there.
    AddColumn(Path, "Path", 1024);
}

// An album with two children takes two rows with the same ParentGUID, and deeper levels are
// reached by looking up each ChildGUID as a parent.
CT_AParent::CT_AParent()
{
    SetTableName("AParent");
    AddColumn(ParentGUID, "ParentGUID");
    AddColumn(ChildGUID, "ChildGUID");
}

CT_APermit::CT_APermit()
{
    SetTableName("APermit");
    AddColumn(AlbumGUID, "AlbumGUID");
    AddColumn(PermitGUID, "PermitGUID");
    // Decides how PermitGUID is read: as a group when true, as a single contact when false. Code
    // that reads the GUID must read this with it.
    AddColumn(IsGroup, "IsGroup");
}

CT_Viewed::CT_Viewed()
{
    SetTableName("Viewed");
    AddColumn(FileGUID, "FileGUID");
    AddColumn(OwnerClientGUID, "OwnerClientGUID");
    AddColumn(CacheGUID, "CacheGUID");
    AddColumn(OwnerClientName, "OwnerClientName");
    AddColumn(OwnerClientAlias, "OwnerClientAlias");
    AddColumn(ContentTypeFlag, "ContentTypeFlag");
    // Name and description are stored with the same lengths as in FileInfo, so the entry can be
    // listed from this row alone.
    AddColumn(Name, "Name", 207);
    AddColumn(Description, "Description", 60);
    AddColumn(ViewDate, "ViewDate");
}

CT_FileGUIDToThumbnail::CT_FileGUIDToThumbnail()
{
    SetTableName("FileGUIDToThumbnail");
    AddColumn(FileGUID, "FileGUID");
    AddColumn(ThumbUpdateDate, "ThumbUpdateDate");
    AddColumn(XThumbSize, "XThumbSize");
    AddColumn(YThumbSize, "YThumbSize");
    // The size of the source file's picture, kept beside the thumbnail's own size so that both are
    // known without decoding either image.
    AddColumn(XFileSize, "XFileSize");
    AddColumn(YFileSize, "YFileSize");
    AddColumn(Thumbnail, "Thumbnail");
}

CT_DBFileCache::CT_DBFileCache()
{
    SetTableName("DBFileCache");
    AddColumn(FileGUID, "FileGUID");
    AddColumn(FileDate, "FileDate");
    // Tells apart the cached variants of one source file, so FileGUID alone may match several
    // entries.
    AddColumn(OpaqueKey, "OpaqueKey", 254);
    AddColumn(ContentTypeFlag, "ContentTypeFlag");
    AddColumn(DataLength, "DataLength");
    // Names the cached copy, whereas FileGUID names the source; mixing them up would look for the
    // wrong file.
    AddColumn(StoredFileGUID, "StoredFileGUID");
    AddColumn(StoredFileDate, "StoredFileDate");
    // Separate from the source and stored file dates, so recording a use leaves those two
    // unchanged.
    AddColumn(LastUsedDate, "LastUsedDate");
    AddColumn(IsVolatile, "IsVolatile");
}
