/*
 * Gives each old table a class whose public fields are its columns, so that code can name a column
 * as a member. Each class passes itself to CDBTable15Of, and its constructor registers the fields
 * with that base. Field type and registered kind belong together: CTextField15 goes with texts,
 * CDBField15 with integers and blobs. The type alone does not tell an integer from a blob; the
 * constructor does.
 */
#pragma once

#include "database/conversion/DBTable15.h"

// The 18 tables of the previous product version, each with its columns in
// the order the old files keep them. Columns of integers and binary values
// are plain fields (the binary ones carry no value); the rest are texts.

class CT_AlbumToFiles15 : public CDBTable15Of<CT_AlbumToFiles15> {
public:
    CT_AlbumToFiles15();

    CTextField15 AF_AlbumGU;
    CTextField15 AF_FileGUI;
};

class CT_AlbumInfo15 : public CDBTable15Of<CT_AlbumInfo15> {
public:
    CT_AlbumInfo15();

    CTextField15 AI_UserGUI;
    CTextField15 AI_Machine;
    // A text of width 4 and not an integer, as are AI_AlbumRa, AI_Offline, AI_ViewTyp and
    // AI_ReadSta, so code that compares them deals with texts.
    CTextField15 AI_AlbumTy;
    CTextField15 AI_AlbumRa;
    CTextField15 AI_AlbumGU;
    CTextField15 AI_AlbumNa;
    CTextField15 AI_AlbumDe;
    CTextField15 AI_AlbumIm;
    CTextField15 AI_AlbumI1;
    CDBField15 AI_AlbumAc;
    CTextField15 AI_AlbumLa;
    CDBField15 AI_IsLocal;
    CTextField15 AI_Offline;
    CTextField15 AI_Passwor;
    CTextField15 AI_ViewTyp;
    CTextField15 AI_ReadSta;
};

class CT_ContactBaseInfo15 : public CDBTable15Of<CT_ContactBaseInfo15> {
public:
    CT_ContactBaseInfo15();

    CTextField15 CB_UserGUI;
    CTextField15 CB_Machine;
    CTextField15 CB_Usernam;
    CTextField15 CB_Alias;
    CDBField15 CB_AllowsA;
    CTextField15 CB_Bio;
    CTextField15 CB_Birthda;
    CTextField15 CB_GenderF;
    CTextField15 CB_TypeMap;
    CTextField15 CB_Categor;
    CTextField15 CB_DateAdd;
    CTextField15 CB_IntHost;
    CTextField15 CB_ExtHost;
    CTextField15 CB_RouHost;
    CTextField15 CB_PublicK;
    // Integers, while the three hosts above are texts; host and port are separate columns that the
    // reader has to bring together.
    CDBField15 CB_IntPort;
    CDBField15 CB_ExtPort;
    CDBField15 CB_RouPort;
    CTextField15 CB_ThemToM;
    CTextField15 CB_MeToThe;
    CTextField15 CB_StatusF;
    CTextField15 CB_AvatarF;
    CDBField15 CB_IsFireW;
    CDBField15 CB_IsLocal;
    // The CE_ fields are columns of the same row as the CB_ ones, so reading them takes no second
    // table.
    CTextField15 CE_FullNam;
    CTextField15 CE_City;
    CTextField15 CE_Country;
    CTextField15 CE_Website;
    CTextField15 CB_Email;
    CTextField15 CB_LocalA;
};

class CT_BlockedContacts15 : public CDBTable15Of<CT_BlockedContacts15> {
public:
    // Registered as KillCntct.
    CT_BlockedContacts15();

    CTextField15 CI_UserGUI;
    CTextField15 CI_UserNam;
    CTextField15 CI_DateBlo;
    CTextField15 CI_ReasonB;
};

class CT_VuvuRarevSignatures15 : public CDBTable15Of<CT_VuvuRarevSignatures15> {
public:
    // Registered as Twinspot.
    CT_VuvuRarevSignatures15();

    CTextField15 FA_FileGUI;
    CTextField15 FA_TypeFla;
    CTextField15 FA_Signatu;
    CTextField15 FA_LastUpd;
};

class CT_FileInfo15 : public CDBTable15Of<CT_FileInfo15> {
public:
    CT_FileInfo15();

    CTextField15 FI_FileGUI;
    CTextField15 FI_PathGUI;
    CTextField15 FI_OwnCGui;
    CTextField15 FI_OwnMGui;
    CTextField15 FI_Name;
    CTextField15 FI_Type;
    CDBField15 FI_Size;
    CTextField15 FI_Date;
    CDBField15 FI_ResX;
    CDBField15 FI_ResY;
    CDBField15 FI_ColorDe;
    CTextField15 FI_MD5;
    CTextField15 FI_Content;
    CTextField15 FI_TypeMap;
    CTextField15 FI_Categor;
    CDBField15 FI_StatMar;
    CDBField15 FI_IsLocal;
    CDBField15 FI_Rotate;
    CTextField15 FI_Descrip;
    // The FP_ fields share the row with the FI_ ones, so a row has one set of these values and not
    // a list of them.
    CTextField15 FP_Currenc;
    CDBField15 FP_CurrDec;
    CDBField15 FP_Price;
    CTextField15 FP_RightsF;
    CDBField15 FI_OwnRate;
    CTextField15 FI_OwnComm;
};

class CT_GroupToContainedContacts15 : public CDBTable15Of<CT_GroupToContainedContacts15> {
public:
    CT_GroupToContainedContacts15();

    CTextField15 GC_GroupGU;
    // Has the width of CB_UserGUI in the contact table, so the same value fits both.
    CTextField15 GC_UserGUI;
};

class CT_DistributionGroupList15 : public CDBTable15Of<CT_DistributionGroupList15> {
public:
    CT_DistributionGroupList15();

    CTextField15 GD_GroupGU;
    CTextField15 GD_GroupNa;
    CTextField15 GD_GroupDe;
};

class CT_IgnoredLocaLFolderList15 : public CDBTable15Of<CT_IgnoredLocaLFolderList15> {
public:
    CT_IgnoredLocaLFolderList15();

    CTextField15 IF_FolderG;
};

class CT_LocalFiles15 : public CDBTable15Of<CT_LocalFiles15> {
public:
    CT_LocalFiles15();

    // Stands for the path by a value of width 32; the column for a path's text is LP_PathNam of
    // CT_LocalPaths15.
    CTextField15 LF_PathGUI;
    CTextField15 LF_Filenam;
    CTextField15 LF_FileGUI;
};

class CT_LocalPaths15 : public CDBTable15Of<CT_LocalPaths15> {
public:
    CT_LocalPaths15();

    CTextField15 LP_PathNam;
    // As wide as LF_PathGUI, so a value can be carried from one table to the other unshortened.
    CTextField15 LP_PathGUI;
};

class CT_WatchedLocalFolderList15 : public CDBTable15Of<CT_WatchedLocalFolderList15> {
public:
    CT_WatchedLocalFolderList15();

    CTextField15 WF_Watched;
    // A text of width 4, to be compared as text although it is as short as a code.
    CTextField15 WF_Reason;
    CTextField15 WF_LstDtTm;
};

class CT_Email15 : public CDBTable15Of<CT_Email15> {
public:
    CT_Email15();

    CTextField15 EM_Guid;
    CTextField15 EM_Name;
    CTextField15 EM_Address;
};

class CT_Msg15 : public CDBTable15Of<CT_Msg15> {
public:
    CT_Msg15();

    CTextField15 ME_Seq;
    // A blob despite its name, hence the plain field: it does not offer the content as a text
    // field would.
    CDBField15 ME_Txt;
};

class CT_InviteBatch15 : public CDBTable15Of<CT_InviteBatch15> {
public:
    CT_InviteBatch15();

    CTextField15 IBBGUID;
    CTextField15 IBDate;
    CTextField15 IBStatus;
    CTextField15 IBIType;
    CTextField15 IBMeTyp;
    CTextField15 IBAGUID;
    CTextField15 IBAName;
    CTextField15 IBADesc;
    CTextField15 IBARate;
    CTextField15 IBWebURL;
    // The only column here that is not a text, again a blob.
    CDBField15 IBMsg;
};

class CT_InviteRecord15 : public CDBTable15Of<CT_InviteRecord15> {
public:
    CT_InviteRecord15();

    CTextField15 IRBGUID;
    CTextField15 IRIGUID;
    CTextField15 IRType;
    CTextField15 IRName;
    CTextField15 IRUGUID;
    CTextField15 IREmail;
    CTextField15 IRStatDT;
    // This and the next two are integers, unlike IRStatDT before and IRStatCG after them, although
    // all five share a prefix.
    CDBField15 IRStatSE;
    CDBField15 IRStatWV;
    CDBField15 IRStatPV;
    CTextField15 IRStatCG;
};

class CT_Activity15 : public CDBTable15Of<CT_Activity15> {
public:
    CT_Activity15();

    CTextField15 ACCGuid;
    CTextField15 ACOGuid;
    CTextField15 ACType;
    // Text like the other four fields, so putting dates in order means working on their text.
    CTextField15 ACDate;
    CTextField15 ACAct;
};

class CT_InBox15 : public CDBTable15Of<CT_InBox15> {
public:
    CT_InBox15();

    CTextField15 INDate;
    CTextField15 INUni;
    CTextField15 INSndrG;
    CTextField15 INType;
    CTextField15 INRStat;
    // The one integer of this table; INText below has the same field type but is a blob.
    CDBField15 INLinkOk;
    CTextField15 INCLGuid;
    CTextField15 INMAGuid;
    CTextField15 INUName;
    CTextField15 INAlias;
    CTextField15 INConGd;
    CTextField15 INCoName;
    CTextField15 INCoType;
    CTextField15 INCoRate;
    CTextField15 INWebLnk;
    CTextField15 INWebNam;
    CTextField15 INSrvLnk;
    CDBField15 INText;
};
