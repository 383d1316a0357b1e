#pragma once

#include "ui/controls/CtlColor.h"
#include "ui/controls/StaticPic.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CVadroButton;

// Where the preview's files come from: the album's file keys, their small
// thumbnails and the viewer a double click opens.
class IThumbPreviewSource {
public:
    virtual ~IThumbPreviewSource() = default;
    // The album's file keys in file-name order.
    [[nodiscard]] virtual std::vector<std::string> AlbumFileKeys(const std::string& albumGuid) = 0;
    // Asks for the file's 96 x 96 thumbnail: `shown` runs with it on the
    // receiver's thread (none when it cannot be made), now or later, unless
    // the receiver has gone by then. Nothing is decoded, and nothing waits,
    // on the caller's thread.
    virtual void Thumbnail(const std::string& fileKey, QObject& receiver,
                           std::function<void(std::optional<QImage>)> shown) = 0;
    // The item viewer on the file, modal over parent; nothing when its path is unknown.
    virtual void OpenItemViewer(QWidget& parent, const std::string& fileKey) = 0;
    // Asks the owner of a file that Thumbnail had no picture of (another
    // member's file never pulled) for its thumbnail; `arrived` runs with it
    // on the UI thread once it is there, unless the receiver has gone by
    // then. Nothing comes when there is nobody to ask; sources whose
    // thumbnails are all at hand ask nobody.
    virtual void PullThumbnail(const std::string& fileKey, QObject& receiver,
                               std::function<void(const QImage&)> arrived) = 0;
};

// The files of one album as a grid of small thumbnails in a rounded frame,
// page by page, with "previous" and "next" under the grid's right end.
// Without an album it says "No Album Selected".
class CStaticThumbPreview : public CRoundedFrame, public ICtlColorOwner {
    Q_OBJECT

public:
    static constexpr int kPreviousId = 2000;
    static constexpr int kNextId = 2001;

    CStaticThumbPreview(const UiTheme& theme, IThumbPreviewSource& source, QWidget* parent = nullptr);
    ~CStaticThumbPreview() override;

    // A preview over the source the program made current, laid out by
    // SetGrid, for a dialog's template item; null (the place stays blank)
    // when there is none.
    [[nodiscard]] static CStaticThumbPreview* CreateOverCurrentSource(const UiTheme& theme, unsigned columns,
                                                                      unsigned rows, unsigned gap, unsigned margin);

    // Ignored unless both columns and rows are non-zero.
    void SetGrid(unsigned columns, unsigned rows, unsigned gap, unsigned margin);
    // An empty GUID shows no album.
    void SetAlbum(const std::string& albumGuid);
    // Clamped to the last page.
    void ShowPage(unsigned page);

    [[nodiscard]] unsigned CurrentPage() const { return m_page; }
    [[nodiscard]] const std::vector<std::unique_ptr<CRoundPicture>>& Cells() const { return m_cells; }
    [[nodiscard]] CVadroButton& PreviousButton() const { return *m_previous; }
    [[nodiscard]] CVadroButton& NextButton() const { return *m_next; }

    // The paging buttons sit on the frame's interior colour.
    std::optional<QBrush> OnCtlColorButton(QWidget& button) override;

protected:
    void DrawItem(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateCells();
    void LayoutCells(int width, int height);
    void UpdatePaging();
    void ShowCells();
    void OnCellDoubleClicked(const QImage* picture);
    void AskThumbnail(std::size_t index);
    void ThumbnailCame(std::size_t index, std::optional<QImage> picture);
    [[nodiscard]] unsigned PerPage() const { return m_columns * m_rows; }

    IThumbPreviewSource& m_source;
    std::vector<std::unique_ptr<CRoundPicture>> m_cells;
    std::unique_ptr<CVadroButton> m_previous;
    std::unique_ptr<CVadroButton> m_next;
    unsigned m_columns = 0;
    unsigned m_rows = 0;
    unsigned m_gap = 0;
    unsigned m_margin = 0;
    unsigned m_page = 0;
    bool m_hasAlbum = false;
    std::vector<std::string> m_keys;
    // One per key, asked for when its page is first shown and kept for the
    // album; the cells point into it.
    std::vector<std::optional<QImage>> m_pictures;
    std::vector<bool> m_asked;
    // Counts the albums shown: a thumbnail asked for another one is dropped.
    unsigned m_albumRound = 0;
};
