/*
 * Shows an album's thumbnails as pages of picture cells and requests each one when its page first
 * comes up. SetGrid builds the cells and paging buttons; before it, layout and paging do nothing.
 * SetAlbum loads the keys and resets the picture and asked lists, which share the keys' indices.
 * ShowPage fills the cells and sends the requests, whose answers arrive through ThumbnailCame. The
 * cells hold pointers into the picture list, so they must be emptied before that list is cleared
 * or resized.
 */
#include "app/services/windows/StaticThumbPreview.h"

#include "core/runtime/CurrentInstance.h"
#include "core/text/StringIds.h"
#include "imaging/LiveImageObject.h"
#include "core/text/StringTable.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QIcon>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int kCellId = 0xFFFF;

std::unique_ptr<CVadroButton> MakeButton(const UiTheme& theme, QWidget* parent, int id, int iconId)
{
    auto button = std::make_unique<CVadroButton>(theme, 1, parent);
    SetDlgCtrlID(*button, id);
    button->SetIcon(LoadIconSized(iconId, 16));
    return button;
}

// Sizes that may come out negative in a control smaller than its margins
// stay at 0 instead of wrapping round.
int AtLeastZero(long long value)
{
    return static_cast<int>(std::max(0LL, value));
}

} // namespace

CStaticThumbPreview::CStaticThumbPreview(const UiTheme& theme, IThumbPreviewSource& source, QWidget* parent)
    : CRoundedFrame(theme, parent), m_source(source)
{
}

CStaticThumbPreview::~CStaticThumbPreview() = default;

CStaticThumbPreview* CStaticThumbPreview::CreateOverCurrentSource(const UiTheme& theme, unsigned columns, unsigned rows,
                                                                  unsigned gap, unsigned margin)
{
    IThumbPreviewSource* const source = CurrentInstance<IThumbPreviewSource>::Get();
    if (source == nullptr)
        return nullptr;
    // The dialog that asked for it takes it as its child.
    auto* const preview = new CStaticThumbPreview(theme, *source);
    preview->SetGrid(columns, rows, gap, margin);
    return preview;
}

void CStaticThumbPreview::SetGrid(unsigned columns, unsigned rows, unsigned gap, unsigned margin)
{
    // A zero here would later be a divisor in LayoutCells.
    if (columns == 0 || rows == 0)
        return;
    m_columns = columns;
    m_rows = rows;
    m_gap = gap;
    m_margin = margin;
    // The cells must exist before the layout, which looks them up by row and column.
    CreateCells();
    LayoutCells(width(), height());
}

void CStaticThumbPreview::CreateCells()
{
    if (PerPage() == 0)
        return;
    m_cells.clear();
    for (unsigned i = 0; i < PerPage(); ++i) {
        auto cell = std::make_unique<CRoundPicture>(m_theme, this);
        SetDlgCtrlID(*cell, kCellId);
        connect(cell.get(), &CStaticPic::PictureDoubleClicked, this,
                [this](const QImage* picture) { OnCellDoubleClicked(picture); });
        cell->setVisible(m_hasAlbum);
        m_cells.push_back(std::move(cell));
    }
    m_previous = MakeButton(m_theme, this, kPreviousId, 14220);
    m_next = MakeButton(m_theme, this, kNextId, 14219);
    connect(m_previous.get(), &QAbstractButton::clicked, this, [this] { ShowPage(m_page == 0 ? 0 : m_page - 1); });
    // No upper check is needed, because ShowPage limits the page to the last one.
    connect(m_next.get(), &QAbstractButton::clicked, this, [this] { ShowPage(m_page + 1); });
    ShowCells();
    UpdatePaging();
}

void CStaticThumbPreview::LayoutCells(int width, int height)
{
    if (PerPage() == 0)
        return;
    // Signed 64-bit copies let the subtractions below go negative, where AtLeastZero can catch
    // them; unsigned values would wrap round.
    const long long m = m_margin;
    const long long g = m_gap;
    const int gridWidth = AtLeastZero(width - 2 * m);
    // The 18 pixels are the strip for the paging buttons below the grid.
    const int gridHeight = AtLeastZero(height - 2 * m - 18);
    // One gap is added because the last column needs none after it. With width 320, margin 10, gap
    // 5 and 3 columns, the grid is 300 wide, the pitch 305 / 3 = 101 and each cell 96, at 10, 111
    // and 212. Rows get no such addition, so a gap stays above the buttons.
    const long long xPitch = (gridWidth + g) / static_cast<long long>(m_columns);
    const long long yPitch = gridHeight / static_cast<long long>(m_rows);
    for (unsigned r = 0; r < m_rows; ++r) {
        for (unsigned c = 0; c < m_columns; ++c) {
            CRoundPicture& cell = *m_cells[r * m_columns + c];
            cell.setGeometry(static_cast<int>(m + c * xPitch), static_cast<int>(m + r * yPitch),
                             AtLeastZero(xPitch - g), AtLeastZero(yPitch - g));
            cell.update();
        }
    }
    const int buttonY = static_cast<int>(m) + gridHeight;
    m_previous->setGeometry(static_cast<int>(m) + gridWidth - 50, buttonY, 25, 18);
    m_next->setGeometry(static_cast<int>(m) + gridWidth - 25, buttonY, 25, 18);
}

void CStaticThumbPreview::ShowPage(unsigned page)
{
    const unsigned perPage = PerPage();
    if (perPage == 0)
        return;
    const std::size_t count = m_keys.size();
    // Rounds up, with at least one page so that "pages - 1" cannot wrap for an empty album. 13
    // files at 6 per page make 3 pages, and a request for page 7 shows page 2, the last.
    const auto pages = static_cast<unsigned>(std::max<std::size_t>(1, (count + perPage - 1) / perPage));
    m_page = std::min(page, pages - 1);
    for (unsigned cellIndex = 0; cellIndex < perPage; ++cellIndex) {
        const std::size_t i = std::size_t{m_page} * perPage + cellIndex;
        CRoundPicture& cell = *m_cells[cellIndex];
        if (i < count) {
            // A file without a thumbnail (yet) leaves the cell empty rather
            // than showing the picture of the page before.
            cell.SetPicture(m_pictures[i] ? &*m_pictures[i] : nullptr);
            // Asked only after the cell was set, since the answer may come during the call and
            // fill the cell at once.
            if (!m_asked[i])
                AskThumbnail(i);
        } else {
            cell.SetPicture(nullptr);
        }
        cell.update();
    }
    UpdatePaging();
}

void CStaticThumbPreview::SetAlbum(const std::string& albumGuid)
{
    // The cells point into the picture list: let go of it first.
    for (const auto& cell : m_cells)
        cell->SetPicture(nullptr);
    m_keys.clear();
    m_pictures.clear();
    m_asked.clear();
    ++m_albumRound;
    m_hasAlbum = !albumGuid.empty();
    if (m_hasAlbum) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_keys = m_source.AlbumFileKeys(albumGuid);
        QApplication::restoreOverrideCursor();
        // Sized once per album, before any cell gets a pointer; a later resize could move the
        // pictures away from under the cells.
        m_pictures.resize(m_keys.size());
        m_asked.resize(m_keys.size());
        ShowPage(0);
    } else {
        for (const auto& cell : m_cells)
            cell->update();
        UpdatePaging();
    }
    ShowCells();
    update();
}

void CStaticThumbPreview::AskThumbnail(std::size_t index)
{
    // Marked before the call and not reset when no picture comes, so each file is asked for once
    // per album.
    m_asked[index] = true;
    // The round is captured by value. Without the comparison, a late answer for the former album
    // would land at the same index in the new one.
    m_source.Thumbnail(m_keys[index], *this, [this, index, round = m_albumRound](std::optional<QImage> picture) {
        if (round == m_albumRound)
            ThumbnailCame(index, std::move(picture));
    });
}

void CStaticThumbPreview::ThumbnailCame(std::size_t index, std::optional<QImage> picture)
{
    // The first picture stays: a cell may already be pointing at it.
    if (!picture || index >= m_pictures.size() || m_pictures[index])
        return;
    m_pictures[index] = std::move(picture);
    const unsigned perPage = PerPage();
    // A picture for another page is only stored, and ShowPage picks it up later. At 6 per page,
    // index 8 belongs to page 1, cell 2.
    if (perPage == 0 || index / perPage != m_page)
        return;
    CRoundPicture& cell = *m_cells[index % perPage];
    cell.SetPicture(&*m_pictures[index]);
    cell.update();
}

void CStaticThumbPreview::UpdatePaging()
{
    // Both buttons are made together, so testing one covers the other.
    if (!m_previous)
        return;
    const unsigned perPage = PerPage();
    const std::size_t pages = perPage == 0 ? 0 : (m_keys.size() + perPage - 1) / perPage;
    m_previous->setEnabled(pages > 1 && m_page != 0);
    m_next->setEnabled(pages > 1 && m_page + 1 < pages);
    // Each paging update hands the keyboard focus to the parent instead of leaving it on a paging
    // button.
    if (parentWidget())
        parentWidget()->setFocus();
}

void CStaticThumbPreview::ShowCells()
{
    for (const auto& cell : m_cells)
        cell->setVisible(m_hasAlbum);
    if (m_previous) {
        m_previous->setVisible(m_hasAlbum);
        m_next->setVisible(m_hasAlbum);
    }
}

// Finds the file by the picture's address rather than by cell position, as each stored picture has
// its own place in the list. An empty cell passes null and opens nothing.
void CStaticThumbPreview::OnCellDoubleClicked(const QImage* picture)
{
    if (picture == nullptr)
        return;
    for (std::size_t i = 0; i < m_pictures.size(); ++i) {
        if (m_pictures[i] && &*m_pictures[i] == picture) {
            m_source.OpenItemViewer(*this, m_keys[i]);
            return;
        }
    }
}

std::optional<QBrush> CStaticThumbPreview::OnCtlColorButton(QWidget& button)
{
    if (dynamic_cast<CVadroButton*>(&button) == nullptr)
        return std::nullopt;
    return m_theme.GetBrush(40);
}

void CStaticThumbPreview::DrawItem(QPainter& painter)
{
    // The frame is drawn first, so that the message lies on top of it.
    CRoundedFrame::DrawItem(painter);
    if (m_hasAlbum)
        return;
    painter.save();
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    painter.setPen(m_theme.GetColor(41));
    const int m = static_cast<int>(m_margin);
    const QRect area = rect().adjusted(m, m, -m, -m);
    const QString text = QString::fromStdString(LoadStringResource(IDS_NO_ALBUM_SELECTED).value_or(std::string()));
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, area.width())));
    painter.restore();
}

void CStaticThumbPreview::resizeEvent(QResizeEvent* event)
{
    CRoundedFrame::resizeEvent(event);
    // Takes effect only once SetGrid has run; until then there are no cells to place.
    LayoutCells(event->size().width(), event->size().height());
}
