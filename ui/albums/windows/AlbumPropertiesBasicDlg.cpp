/*
 * Shows a contact's album read only: the constructor puts the album's name in the banner, and
 * OnInitDialog copies the record's values into the labels once the base class has set up the
 * dialog.
 */
#include "ui/albums/windows/AlbumPropertiesBasicDlg.h"

#include "app/services/StringResource.h"
#include "core/text/StringIds.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/Tables.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/DlgItem.h"

#include <QLabel>

CAlbumPropertiesBasicDlg::CAlbumPropertiesBasicDlg(const CT_AlbumInfo& album, QWidget* parent)
    : CVadroDlg(AlbumTemplate(IDD_ALBUM_PROPERTIES_BASIC), parent,
                QString::fromStdString(album.AlbumName.GetValue()), IDB_ALBUM_BANNER),
      m_album(album)
{
}

bool CAlbumPropertiesBasicDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // The cast result is used unchecked, so each id passed here must name a QLabel in the
    // template. For the adult line, a rating other than kAlbumRatingAdult reads as no.
    const auto set = [this](int id, const std::string& text) {
        qobject_cast<QLabel*>(GetDlgItem(*this, id))->setText(QString::fromStdString(text));
    };
    set(IDC_PROPERTY_NAME, m_album.AlbumName.GetValue());
    set(IDC_PROPERTY_DESCRIPTION, m_album.AlbumDescription.GetValue());
    set(IDC_PROPERTY_DOWNLOADS, StringFromResource(m_album.AllowDownloads.IsSet() ? IDS_YES : IDS_NO));
    set(IDC_PROPERTY_ADULT,
        StringFromResource(m_album.AlbumRatingFlag.GetValue() == kAlbumRatingAdult ? IDS_YES : IDS_NO));
    return true;
}
