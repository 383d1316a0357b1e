#pragma once

#include "database/tables/DBField.h"
#include "database/tables/DBTable.h"

// The records of every table of the three database files. The members are
// the columns, in column order; their names are the column names.

// AlbumToFiles (main database): which files an album holds: one row per album and file.
class CT_AlbumToFiles : public CDBTableOf<CT_AlbumToFiles> {
public:
    CT_AlbumToFiles();

    CGUIDField AlbumGUID;
    CGUIDField FileGUID;
};

// AlbumInfo (main database): one album: owner (user and machine GUID), type and rating flags,
// GUID, name, description, access count, last update, local and offline state, read status, the
// three watermark GUIDs, whether downloads are allowed.
class CT_AlbumInfo : public CDBTableOf<CT_AlbumInfo> {
public:
    CT_AlbumInfo();

    CGUIDField AlbumUserGUID;
    CGUIDField AlbumMachineGUID;
    CFlagField AlbumTypeFlag;
    CFlagField AlbumRatingFlag;
    CGUIDField AlbumGUID;
    CTextField AlbumName;
    CTextField AlbumDescription;
    CIntField AlbumAccessCount;
    CDatetimeField AlbumLastUpdateDate;
    CBoolField AlbumIsLocal;
    CFlagField AlbumOfflineFlag;
    CFlagField AlbumReadStatusFlag;
    CGUIDField AlbumWatermarkGUIDLarge;
    CGUIDField AlbumWatermarkGUIDMedium;
    CGUIDField AlbumWatermarkGUIDSmall;
    CBoolField AllowDownloads;
};

// AlbumFileTrans (main database): a third GUID, TransGUID, per album and file, kept by
// CAddOrUpdateTransGuidCmd.
class CT_AlbumFileTrans : public CDBTableOf<CT_AlbumFileTrans> {
public:
    CT_AlbumFileTrans();

    CGUIDField AlbumGUID;
    CGUIDField FileGUID;
    CGUIDField TransGUID;
};

// ContactBaseInfo (main database): one contact (a member known to this user): identity, names,
// profile texts, network addresses and ports of the member's machine, public key text, relation
// flags in both directions, status, avatar, firewall and local-network state, client version, slot
// counts.
class CT_ContactBaseInfo : public CDBTableOf<CT_ContactBaseInfo> {
public:
    CT_ContactBaseInfo();

    CGUIDField UserGUID;
    CGUIDField MachineGUID;
    CTextField Username;
    CTextField Alias;
    CTextField Bio;
    CBoolField AllowsAdult;
    CDatetimeField Birthday;
    CFlagField GenderFlag;
    CDatetimeField DateAdded;
    CTextField InternalHostname;
    CIntField InternalPort;
    CTextField ExternalHostname;
    CIntField ExternalPort;
    CTextField HomeProxyHostname;
    CIntField HomeProxyPort;
    CTextField HomeProxyNodeID;
    CTextField PublicKey;
    CFlagField ThemToMeTypeFlag;
    CFlagField MeToThemTypeFlag;
    CFlagField StatusFlag;
    CGUIDField AvatarFileGUID;
    CBoolField IsFirewalled;
    CBoolField IsLocal;
    CTextField Version;
    CTextField FullName;
    CTextField City;
    CTextField Country;
    CTextField Email;
    CTextField Website;
    CTextField LocalAlias;
    CIntField TotalSlots;
    CIntField ActiveSlots;
};

// BlockedContacts (main database): members the user has blocked, with name, date and reason flag.
class CT_BlockedContacts : public CDBTableOf<CT_BlockedContacts> {
public:
    CT_BlockedContacts();

    CGUIDField UserGUID;
    CTextField UserName;
    CDatetimeField DateBlocked;
    CFlagField ReasonBlockedFlag;
};

// TwinspotSignatures (main database): similarity signature of a file by signature type, with its
// date.
class CT_VuvuRarevSignatures : public CDBTableOf<CT_VuvuRarevSignatures> {
public:
    CT_VuvuRarevSignatures();

    CGUIDField FileGUID;
    CFlagField TypeFlag;
    CTextField Signature;
    CDatetimeField LastUpdateDate;
};

// FileInfo (main database): one media file: file, folder and owner GUIDs, name, type text, size,
// date, resolution, content type flag, status mark, whether it is local, rotation, description,
// whether it may be downloaded, decode state, duration and bitrate.
class CT_FileInfo : public CDBTableOf<CT_FileInfo> {
public:
    CT_FileInfo();

    CGUIDField FileGUID;
    CGUIDField PathGUID;
    CGUIDField OwnerClientGUID;
    CGUIDField OwnerMachineGUID;
    CTextField Name;
    CTextField Type;
    CInt64Field Size;
    CDatetimeField Date;
    CIntField ResX;
    CIntField ResY;
    CFlagField ContentTypeFlag;
    CIntField StatusMark;
    CBoolField IsLocalFile;
    CIntField Rotation;
    CTextField Description;
    CBoolField CanDownload;
    CIntField DecodeState;
    CIntField MediaDuration;
    CIntField MediaBitrate;
};

// DistributionGroupList (main database): a contact group: GUID, name, description.
class CT_DistributionGroupList : public CDBTableOf<CT_DistributionGroupList> {
public:
    CT_DistributionGroupList();

    CGUIDField GroupGUID;
    CTextField GroupName;
    CTextField GroupDescription;
};

// GroupToContainedContacts (main database): membership of contacts (UserGUID) in groups
// (GroupGUID).
class CT_GroupToContainedContacts : public CDBTableOf<CT_GroupToContainedContacts> {
public:
    CT_GroupToContainedContacts();

    CGUIDField GroupGUID;
    CGUIDField UserGUID;
};

// IgnoredLocaLFolderList (main database): folders that scans leave out.
class CT_IgnoredLocaLFolderList : public CDBTableOf<CT_IgnoredLocaLFolderList> {
public:
    CT_IgnoredLocaLFolderList();

    CGUIDField FolderGUID;
};

// LocalFiles (main database): files seen in a local folder: folder GUID, file name, file GUID.
class CT_LocalFiles : public CDBTableOf<CT_LocalFiles> {
public:
    CT_LocalFiles();

    CGUIDField PathGUID;
    CTextField Filename;
    CGUIDField FileGUID;
};

// LocalPaths (main database): local folder paths and their GUIDs.
class CT_LocalPaths : public CDBTableOf<CT_LocalPaths> {
public:
    CT_LocalPaths();

    CTextField PathName;
    CGUIDField PathGUID;
};

// WatchedLocalFolderList (main database): folders watched for new media, with reason flag and last
// date.
class CT_WatchedLocalFolderList : public CDBTableOf<CT_WatchedLocalFolderList> {
public:
    CT_WatchedLocalFolderList();

    CGUIDField WatchedFolderGUID;
    CFlagField WatchedReason;
    CDatetimeField WatchedLastDate;
};

// ProcessedActionList (main database): identifiers of server actions already handled (12
// characters).
class CT_ProcessedActionList : public CDBTableOf<CT_ProcessedActionList> {
public:
    CT_ProcessedActionList();

    CTextField ProcessedAction;
};

// Email (main database): address book entries: GUID, name, e-mail address.
class CT_Email : public CDBTableOf<CT_Email> {
public:
    CT_Email();

    CGUIDField Guid;
    CTextField Name;
    CTextField Address;
};

// Msg (main database): messages: a sequence flag and the text as a blob.
class CT_Msg : public CDBTableOf<CT_Msg> {
public:
    CT_Msg();

    CFlagField Sequence;
    CMemoField Text;
};

// InviteBatch (main database): one sending of invitations: batch GUID and date, invitation type,
// status and media type flags, the album sent (GUID, name, description, rating), the web address,
// and the personal message as a blob.
class CT_InviteBatch : public CDBTableOf<CT_InviteBatch> {
public:
    CT_InviteBatch();

    CGUIDField BatchGUID;
    CDatetimeField BatchDate;
    CFlagField InviteType;
    CFlagField BatchStatus;
    CFlagField InviteMediaType;
    CGUIDField AlbumGUID;
    CTextField AlbumName;
    CTextField AlbumDescription;
    CFlagField AlbumRatingFlag;
    CTextField WebURL;
    CMemoField PersonalMsg;
};

// InviteRecord (main database): one invitee of a batch: batch and invitation GUIDs, type, name,
// member GUID, e-mail, and status values (last activity date, sent count, web views, views in the
// client, GUID of the client created).
class CT_InviteRecord : public CDBTableOf<CT_InviteRecord> {
public:
    CT_InviteRecord();

    CGUIDField BatchGUID;
    CGUIDField InviteGUID;
    CFlagField Type;
    CTextField Name;
    CGUIDField UserGUID;
    CTextField Email;
    CDatetimeField InviteStatus_ActivityDate;
    CIntField InviteStatus_Sent;
    CIntField InviteStatus_WebViews;
    CIntField InviteStatus_VadroViews;
    CGUIDField InviteStatus_ClientGuidCreated;
};

// Activity (main database): activity log: which member (client GUID, name, alias) did what (type
// and action flags) with which content (GUID, name, description, content type, size, running time,
// resolution, bitrate) and when, with the private and adult state at that time.
class CT_Activity : public CDBTableOf<CT_Activity> {
public:
    CT_Activity();

    CGUIDField ClientGuid;
    CGUIDField ContentGuid;
    CFlagField Type;
    CDatetimeField Date;
    CFlagField Action;
    CTextField ClientName;
    CTextField ClientAlias;
    CTextField ContentName;
    CTextField ContentDesc;
    CBoolField WasPrivate;
    CBoolField WasAdult;
    CFlagField ContentType;
    CInt64Field FileSize;
    CInt64Field RunningTime;
    CIntField ResX;
    CIntField ResY;
    CInt64Field Bitrate;
};

// InBox (main database): received items: arrival date, unique GUID, sender coupon, type and read
// flags, whether the link was clicked, sender identity and the content sent, web link and its
// name, server coupon, and a text block as a blob.
class CT_InBox : public CDBTableOf<CT_InBox> {
public:
    CT_InBox();

    CDatetimeField ArrivalDate;
    CGUIDField UniGuid;
    CGUIDField SenderCouponGUID;
    CFlagField TypeFlag;
    CFlagField ReadStatus;
    CBoolField LinkWasClicked;
    CGUIDField SenderClientGUID;
    CGUIDField SenderMachineGUID;
    CTextField SenderUserName;
    CTextField SenderAlias;
    CGUIDField SenderContentGUID;
    CTextField SenderContentName;
    CFlagField SenderContentType;
    CFlagField SenderContentRating;
    CTextField WebURLLink;
    CTextField WebURLName;
    CGUIDField ServerCoupon;
    CMemoField TextDataBlock;
};

// Watermark (main database): a watermark definition: name, GUID, left and right logo images (GUID,
// size, transparent-colour option), text font and content, justification, orientation, scale,
// offsets, opacity, fit and tile options, order.
class CT_Watermark : public CDBTableOf<CT_Watermark> {
public:
    CT_Watermark();

    CTextField Name;
    CGUIDField WatermarkGUID;
    CGUIDField LeftLogoGUID;
    CIntField LeftLogoWidth;
    CIntField LeftLogoHeight;
    CBoolField LeftLogoCalcTransparentColor;
    CGUIDField RightLogoGUID;
    CIntField RightLogoWidth;
    CIntField RightLogoHeight;
    CBoolField RightLogoCalcTransparentColor;
    CTextField TextFont;
    CTextField TextContent;
    CIntField TextJustification;
    CIntField WatermarkOrientation;
    CDoubleField WatermarkWidthScale;
    CDoubleField WatermarkHeightScale;
    CDoubleField WatermarkXOffset;
    CDoubleField WatermarkYOffset;
    CDoubleField WatermarkOpacity;
    CBoolField ScaleToFit;
    CBoolField TileWatermark;
    CIntField WMOrder;
};

// Editor (main database): external editor programs: GUID, name, program path.
class CT_Editor : public CDBTableOf<CT_Editor> {
public:
    CT_Editor();

    CGUIDField EditorGUID;
    CTextField Name;
    CTextField Path;
};

// AParent (main database): album tree: one row per parent and child album.
class CT_AParent : public CDBTableOf<CT_AParent> {
public:
    CT_AParent();

    CGUIDField ParentGUID;
    CGUIDField ChildGUID;
};

// APermit (main database): album permissions: the album and the contact or group (IsGroup)
// allowed.
class CT_APermit : public CDBTableOf<CT_APermit> {
public:
    CT_APermit();

    CGUIDField AlbumGUID;
    CGUIDField PermitGUID;
    CBoolField IsGroup;
};

// Viewed (main database): remote files the user has viewed: file, owner and cache GUIDs, owner
// name and alias, content type, name, description, view date.
class CT_Viewed : public CDBTableOf<CT_Viewed> {
public:
    CT_Viewed();

    CGUIDField FileGUID;
    CGUIDField OwnerClientGUID;
    CGUIDField CacheGUID;
    CGUIDField OwnerClientName;
    CGUIDField OwnerClientAlias;
    CFlagField ContentTypeFlag;
    CTextField Name;
    CTextField Description;
    CDatetimeField ViewDate;
};

// FileGUIDToThumbnail (thumbnail database): thumbnail of a file: date, width and height of the
// thumbnail and of the file, and the thumbnail image as a blob.
class CT_FileGUIDToThumbnail : public CDBTableOf<CT_FileGUIDToThumbnail> {
public:
    CT_FileGUIDToThumbnail();

    CGUIDField FileGUID;
    CDatetimeField ThumbUpdateDate;
    CIntField XThumbSize;
    CIntField YThumbSize;
    CIntField XFileSize;
    CIntField YFileSize;
    CMemoField Thumbnail;
};

// DBFileCache (media file cache database): media file cache entries: source file GUID and date, an
// opaque key of the cached variant, content type, length, the stored file's GUID and date, last
// use, whether the entry is volatile.
class CT_DBFileCache : public CDBTableOf<CT_DBFileCache> {
public:
    CT_DBFileCache();

    CGUIDField FileGUID;
    CDatetimeField FileDate;
    CTextField OpaqueKey;
    CFlagField ContentTypeFlag;
    CInt64Field DataLength;
    CGUIDField StoredFileGUID;
    CDatetimeField StoredFileDate;
    CDatetimeField LastUsedDate;
    CBoolField IsVolatile;
};
