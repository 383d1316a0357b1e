/*
 * Each constructor ties a table class to its old table: SetName gives the table name, then one
 * AddColumn call per member gives the field, its column name, its kind and, for texts, a width.
 * The members are already constructed when the body runs, so they can be handed to the base class
 * there. The calls keep the order in which the header declares the members. A member without its
 * call would still compile but would not be registered, so a change to a column has to be made in
 * both places.
 */
#include "database/conversion/Tables15.h"

#include "database/tables/DBField.h"

// Both columns have the same type, kind and width, so a swap of the two calls would pass the
// compiler unnoticed; only the order of the old files tells them apart.
CT_AlbumToFiles15::CT_AlbumToFiles15()
{
    SetName("AlbToFile");
    AddColumn(AF_AlbumGU, "AF_AlbumGU", FieldKind_Text, 32);
    AddColumn(AF_FileGUI, "AF_FileGUI", FieldKind_Text, 32);
}

// The integers AI_AlbumAc and AI_IsLocal stand among texts and take no width. AI_AlbumIm and
// AI_AlbumI1 differ only in their last character but are 20 and 80 wide, so keep each member with
// its own name and width.
CT_AlbumInfo15::CT_AlbumInfo15()
{
    SetName("AlbumInfo");
    AddColumn(AI_UserGUI, "AI_UserGUI", FieldKind_Text, 32);
    AddColumn(AI_Machine, "AI_Machine", FieldKind_Text, 32);
    AddColumn(AI_AlbumTy, "AI_AlbumTy", FieldKind_Text, 4);
    AddColumn(AI_AlbumRa, "AI_AlbumRa", FieldKind_Text, 4);
    AddColumn(AI_AlbumGU, "AI_AlbumGU", FieldKind_Text, 32);
    AddColumn(AI_AlbumNa, "AI_AlbumNa", FieldKind_Text, 40);
    AddColumn(AI_AlbumDe, "AI_AlbumDe", FieldKind_Text, 60);
    AddColumn(AI_AlbumIm, "AI_AlbumIm", FieldKind_Text, 20);
    AddColumn(AI_AlbumI1, "AI_AlbumI1", FieldKind_Text, 80);
    AddColumn(AI_AlbumAc, "AI_AlbumAc", FieldKind_Integer);
    AddColumn(AI_AlbumLa, "AI_AlbumLa", FieldKind_Text, 19);
    AddColumn(AI_IsLocal, "AI_IsLocal", FieldKind_Integer);
    AddColumn(AI_Offline, "AI_Offline", FieldKind_Text, 4);
    AddColumn(AI_Passwor, "AI_Passwor", FieldKind_Text, 20);
    AddColumn(AI_ViewTyp, "AI_ViewTyp", FieldKind_Text, 4);
    AddColumn(AI_ReadSta, "AI_ReadSta", FieldKind_Text, 4);
}

// CB_ and CE_ columns belong to this one table. The four CE_ columns stand before the last two CB_
// ones, so the prefix must not be used to group or sort the calls.
CT_ContactBaseInfo15::CT_ContactBaseInfo15()
{
    SetName("ContctBas");
    AddColumn(CB_UserGUI, "CB_UserGUI", FieldKind_Text, 32);
    AddColumn(CB_Machine, "CB_Machine", FieldKind_Text, 32);
    AddColumn(CB_Usernam, "CB_Usernam", FieldKind_Text, 40);
    AddColumn(CB_Alias, "CB_Alias", FieldKind_Text, 40);
    AddColumn(CB_AllowsA, "CB_AllowsA", FieldKind_Integer);
    AddColumn(CB_Bio, "CB_Bio", FieldKind_Text, 60);
    AddColumn(CB_Birthda, "CB_Birthda", FieldKind_Text, 19);
    AddColumn(CB_GenderF, "CB_GenderF", FieldKind_Text, 4);
    AddColumn(CB_TypeMap, "CB_TypeMap", FieldKind_Text, 20);
    AddColumn(CB_Categor, "CB_Categor", FieldKind_Text, 80);
    AddColumn(CB_DateAdd, "CB_DateAdd", FieldKind_Text, 19);
    AddColumn(CB_IntHost, "CB_IntHost", FieldKind_Text, 128);
    AddColumn(CB_ExtHost, "CB_ExtHost", FieldKind_Text, 128);
    AddColumn(CB_RouHost, "CB_RouHost", FieldKind_Text, 128);
    AddColumn(CB_PublicK, "CB_PublicK", FieldKind_Text, 254);
    // The ports are integers and follow their hosts in the same order, Int, Ext, Rou, with
    // CB_PublicK between the two groups. That text, at 254, is the widest one registered in these
    // tables.
    AddColumn(CB_IntPort, "CB_IntPort", FieldKind_Integer);
    AddColumn(CB_ExtPort, "CB_ExtPort", FieldKind_Integer);
    AddColumn(CB_RouPort, "CB_RouPort", FieldKind_Integer);
    AddColumn(CB_ThemToM, "CB_ThemToM", FieldKind_Text, 4);
    AddColumn(CB_MeToThe, "CB_MeToThe", FieldKind_Text, 4);
    AddColumn(CB_StatusF, "CB_StatusF", FieldKind_Text, 4);
    AddColumn(CB_AvatarF, "CB_AvatarF", FieldKind_Text, 32);
    AddColumn(CB_IsFireW, "CB_IsFireW", FieldKind_Integer);
    AddColumn(CB_IsLocal, "CB_IsLocal", FieldKind_Integer);
    AddColumn(CE_FullNam, "CE_FullNam", FieldKind_Text, 40);
    AddColumn(CE_City, "CE_City", FieldKind_Text, 30);
    AddColumn(CE_Country, "CE_Country", FieldKind_Text, 30);
    AddColumn(CE_Website, "CE_Website", FieldKind_Text, 80);
    AddColumn(CB_Email, "CB_Email", FieldKind_Text, 80);
    AddColumn(CB_LocalA, "CB_LocalA", FieldKind_Text, 40);
}

// The table goes by a name quite unlike that of the class. A statement that reads it has to say
// KillCntct.
CT_BlockedContacts15::CT_BlockedContacts15()
{
    SetName("KillCntct");
    AddColumn(CI_UserGUI, "CI_UserGUI", FieldKind_Text, 32);
    AddColumn(CI_UserNam, "CI_UserNam", FieldKind_Text, 40);
    AddColumn(CI_DateBlo, "CI_DateBlo", FieldKind_Text, 19);
    AddColumn(CI_ReasonB, "CI_ReasonB", FieldKind_Text, 4);
}

// Nothing in the class name hints at Twinspot, so search for both when tracing this table.
// FA_Signatu is registered as a text of 235, not as a blob.
CT_VuvuRarevSignatures15::CT_VuvuRarevSignatures15()
{
    SetName("Twinspot");
    AddColumn(FA_FileGUI, "FA_FileGUI", FieldKind_Text, 32);
    AddColumn(FA_TypeFla, "FA_TypeFla", FieldKind_Text, 4);
    AddColumn(FA_Signatu, "FA_Signatu", FieldKind_Text, 235);
    AddColumn(FA_LastUpd, "FA_LastUpd", FieldKind_Text, 19);
}

// Ten integers are mixed with fifteen texts here, which makes this the table where a member's type
// and its FieldKind are easiest to get out of step. The FP_ columns stand before the last two FI_
// ones.
CT_FileInfo15::CT_FileInfo15()
{
    SetName("FileInfo");
    AddColumn(FI_FileGUI, "FI_FileGUI", FieldKind_Text, 32);
    AddColumn(FI_PathGUI, "FI_PathGUI", FieldKind_Text, 32);
    AddColumn(FI_OwnCGui, "FI_OwnCGui", FieldKind_Text, 32);
    AddColumn(FI_OwnMGui, "FI_OwnMGui", FieldKind_Text, 32);
    AddColumn(FI_Name, "FI_Name", FieldKind_Text, 207);
    AddColumn(FI_Type, "FI_Type", FieldKind_Text, 10);
    AddColumn(FI_Size, "FI_Size", FieldKind_Integer);
    // Dates are registered as texts of 19, here and in the other tables; no date kind is used.
    AddColumn(FI_Date, "FI_Date", FieldKind_Text, 19);
    AddColumn(FI_ResX, "FI_ResX", FieldKind_Integer);
    AddColumn(FI_ResY, "FI_ResY", FieldKind_Integer);
    AddColumn(FI_ColorDe, "FI_ColorDe", FieldKind_Integer);
    AddColumn(FI_MD5, "FI_MD5", FieldKind_Text, 32);
    AddColumn(FI_Content, "FI_Content", FieldKind_Text, 4);
    AddColumn(FI_TypeMap, "FI_TypeMap", FieldKind_Text, 20);
    AddColumn(FI_Categor, "FI_Categor", FieldKind_Text, 80);
    AddColumn(FI_StatMar, "FI_StatMar", FieldKind_Integer);
    AddColumn(FI_IsLocal, "FI_IsLocal", FieldKind_Integer);
    AddColumn(FI_Rotate, "FI_Rotate", FieldKind_Integer);
    AddColumn(FI_Descrip, "FI_Descrip", FieldKind_Text, 60);
    AddColumn(FP_Currenc, "FP_Currenc", FieldKind_Text, 4);
    AddColumn(FP_CurrDec, "FP_CurrDec", FieldKind_Integer);
    // An integer like FP_CurrDec before it, so the column itself holds no fraction; no decimal
    // kind is used in these tables.
    AddColumn(FP_Price, "FP_Price", FieldKind_Integer);
    AddColumn(FP_RightsF, "FP_RightsF", FieldKind_Text, 80);
    AddColumn(FI_OwnRate, "FI_OwnRate", FieldKind_Integer);
    AddColumn(FI_OwnComm, "FI_OwnComm", FieldKind_Text, 238);
}

// A row has room for one GC_GroupGU and one GC_UserGUI, so several users of one group take several
// rows.
CT_GroupToContainedContacts15::CT_GroupToContainedContacts15()
{
    SetName("GrpToCont");
    AddColumn(GC_GroupGU, "GC_GroupGU", FieldKind_Text, 32);
    AddColumn(GC_UserGUI, "GC_UserGUI", FieldKind_Text, 32);
}

// GD_GroupGU has the width of GC_GroupGU in GrpToCont, so a value that fits one column fits the
// other.
CT_DistributionGroupList15::CT_DistributionGroupList15()
{
    SetName("DistribGrp");
    AddColumn(GD_GroupGU, "GD_GroupGU", FieldKind_Text, 32);
    AddColumn(GD_GroupNa, "GD_GroupNa", FieldKind_Text, 40);
    AddColumn(GD_GroupDe, "GD_GroupDe", FieldKind_Text, 60);
}

// With a single column, a row says nothing beyond the fact that its value is in the list.
CT_IgnoredLocaLFolderList15::CT_IgnoredLocaLFolderList15()
{
    SetName("IgnoredPa");
    AddColumn(IF_FolderG, "IF_FolderG", FieldKind_Text, 32);
}

// LF_Filenam has the same width, 207, as FI_Name in FileInfo. The row has no column for the text
// of a path, only LF_PathGUI.
CT_LocalFiles15::CT_LocalFiles15()
{
    SetName("LocalFile");
    AddColumn(LF_PathGUI, "LF_PathGUI", FieldKind_Text, 32);
    AddColumn(LF_Filenam, "LF_Filenam", FieldKind_Text, 207);
    AddColumn(LF_FileGUI, "LF_FileGUI", FieldKind_Text, 32);
}

// The long text comes first and the 32 wide column second, so code must not take the first column
// of a table for its key.
CT_LocalPaths15::CT_LocalPaths15()
{
    SetName("LocalPath");
    AddColumn(LP_PathNam, "LP_PathNam", FieldKind_Text, 207);
    AddColumn(LP_PathGUI, "LP_PathGUI", FieldKind_Text, 32);
}

// Unlike IgnoredPa, which has one column of the same width as WF_Watched, this list keeps two more
// texts for each entry.
CT_WatchedLocalFolderList15::CT_WatchedLocalFolderList15()
{
    SetName("WatchPath");
    AddColumn(WF_Watched, "WF_Watched", FieldKind_Text, 32);
    AddColumn(WF_Reason, "WF_Reason", FieldKind_Text, 4);
    AddColumn(WF_LstDtTm, "WF_LstDtTm", FieldKind_Text, 19);
}

// The widths 40 and 80 are also those of IRName and IREmail in InvRecord.
CT_Email15::CT_Email15()
{
    SetName("Email");
    AddColumn(EM_Guid, "EM_Guid", FieldKind_Text, 32);
    AddColumn(EM_Name, "EM_Name", FieldKind_Text, 40);
    AddColumn(EM_Address, "EM_Address", FieldKind_Text, 80);
}

// ME_Seq is registered as a text of 4 and not as an integer. ME_Txt is a blob and therefore has no
// width.
CT_Msg15::CT_Msg15()
{
    SetName("Msg");
    AddColumn(ME_Seq, "ME_Seq", FieldKind_Text, 4);
    AddColumn(ME_Txt, "ME_Txt", FieldKind_Blob);
}

// From this table on the column names carry no underscore after their prefix. The blob IBMsg comes
// last, after ten texts.
CT_InviteBatch15::CT_InviteBatch15()
{
    SetName("InvBatch");
    AddColumn(IBBGUID, "IBBGUID", FieldKind_Text, 32);
    AddColumn(IBDate, "IBDate", FieldKind_Text, 19);
    AddColumn(IBStatus, "IBStatus", FieldKind_Text, 4);
    AddColumn(IBIType, "IBIType", FieldKind_Text, 4);
    AddColumn(IBMeTyp, "IBMeTyp", FieldKind_Text, 4);
    AddColumn(IBAGUID, "IBAGUID", FieldKind_Text, 32);
    AddColumn(IBAName, "IBAName", FieldKind_Text, 40);
    AddColumn(IBADesc, "IBADesc", FieldKind_Text, 60);
    AddColumn(IBARate, "IBARate", FieldKind_Text, 4);
    AddColumn(IBWebURL, "IBWebURL", FieldKind_Text, 240);
    AddColumn(IBMsg, "IBMsg", FieldKind_Blob);
}

// IRBGUID and IRIGUID differ in one letter and share kind and width, so a mix-up would go
// unnoticed by the compiler. The three integers stand between the texts IRStatDT and IRStatCG.
CT_InviteRecord15::CT_InviteRecord15()
{
    SetName("InvRecord");
    AddColumn(IRBGUID, "IRBGUID", FieldKind_Text, 32);
    AddColumn(IRIGUID, "IRIGUID", FieldKind_Text, 32);
    AddColumn(IRType, "IRType", FieldKind_Text, 4);
    AddColumn(IRName, "IRName", FieldKind_Text, 40);
    AddColumn(IRUGUID, "IRUGUID", FieldKind_Text, 32);
    AddColumn(IREmail, "IREmail", FieldKind_Text, 80);
    AddColumn(IRStatDT, "IRStatDT", FieldKind_Text, 19);
    AddColumn(IRStatSE, "IRStatSE", FieldKind_Integer);
    AddColumn(IRStatWV, "IRStatWV", FieldKind_Integer);
    AddColumn(IRStatPV, "IRStatPV", FieldKind_Integer);
    AddColumn(IRStatCG, "IRStatCG", FieldKind_Text, 32);
}

// All five columns are texts, ACDate included. ACCGuid and ACOGuid differ in one letter only, so
// their order deserves care.
CT_Activity15::CT_Activity15()
{
    SetName("ShrActive");
    AddColumn(ACCGuid, "ACCGuid", FieldKind_Text, 32);
    AddColumn(ACOGuid, "ACOGuid", FieldKind_Text, 32);
    AddColumn(ACType, "ACType", FieldKind_Text, 4);
    AddColumn(ACDate, "ACDate", FieldKind_Text, 19);
    AddColumn(ACAct, "ACAct", FieldKind_Text, 4);
}

// INLinkOk is the only integer and INText the only blob; the other columns are texts and need a
// width.
CT_InBox15::CT_InBox15()
{
    SetName("InBox");
    AddColumn(INDate, "INDate", FieldKind_Text, 19);
    AddColumn(INUni, "INUni", FieldKind_Text, 32);
    AddColumn(INSndrG, "INSndrG", FieldKind_Text, 32);
    AddColumn(INType, "INType", FieldKind_Text, 4);
    AddColumn(INRStat, "INRStat", FieldKind_Text, 4);
    AddColumn(INLinkOk, "INLinkOk", FieldKind_Integer);
    AddColumn(INCLGuid, "INCLGuid", FieldKind_Text, 32);
    AddColumn(INMAGuid, "INMAGuid", FieldKind_Text, 32);
    AddColumn(INUName, "INUName", FieldKind_Text, 32);
    AddColumn(INAlias, "INAlias", FieldKind_Text, 40);
    AddColumn(INConGd, "INConGd", FieldKind_Text, 32);
    AddColumn(INCoName, "INCoName", FieldKind_Text, 40);
    AddColumn(INCoType, "INCoType", FieldKind_Text, 4);
    AddColumn(INCoRate, "INCoRate", FieldKind_Text, 4);
    AddColumn(INWebLnk, "INWebLnk", FieldKind_Text, 240);
    AddColumn(INWebNam, "INWebNam", FieldKind_Text, 80);
    AddColumn(INSrvLnk, "INSrvLnk", FieldKind_Text, 32);
    AddColumn(INText, "INText", FieldKind_Blob);
}
