#include "ui/albums/windows/ScanAlbumDlg.h"

#include "imaging/ImageDispatch.h"
#include "imaging/thumbnails/FileThumbnailCmd.h"
#include "platform/qt/QtCallQueue.h"
#include "ui/albums/ScanAlbumBuilder.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/PLBmpWnd.h"
#include "ui/controls/StaticPic.h"

#include <QEvent>
#include <QLabel>

#include <utility>

namespace {

// The key under which the previews' picture work waits.
constexpr const char* kScanCullKey = "CScanAlbumDlg";

void SetItemText(const QWidget& dialog, int id, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(dialog, id)))
        label->setText(text);
}

} // namespace

CScanAlbumDlg::CScanAlbumDlg(ScanAlbumBuilder& builder, QWidget* parent)
    : CVadroDlg(AlbumTemplate(IDD_SCAN_PROGRESS), parent), m_builder(builder),
      m_calls(std::make_unique<platform::QtCallQueue>(this))
{
    m_builder.SetCallback(this);
    // A scan may run long: the window can be minimised, and the main window
    // goes with it.
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    if (QWidget* const main = MainWindow())
        main->installEventFilter(this);
    OnCommandId(IDCANCEL, [this] {
        // The previews still waiting are not wanted any more; those of a scan
        // that ended go on, and keep their files' thumbnails for the views.
        CancelImageJobs(kScanCullKey);
        for (std::size_t slot = 0; slot < m_previews.size(); ++slot) {
            m_pictures[slot] = QImage();
            if (m_previews[slot]) {
                m_previews[slot]->SetPicture(nullptr);
                m_previews[slot]->repaint();
            }
        }
        OnScanFinished();
    });
}

CScanAlbumDlg::~CScanAlbumDlg()
{
    StopScan();
}

const QImage* CScanAlbumDlg::Preview(int slot) const
{
    if (slot < 0 || slot >= kPreviewSlots || m_pictures[static_cast<std::size_t>(slot)].isNull())
        return nullptr;
    return &m_pictures[static_cast<std::size_t>(slot)];
}

QWidget* CScanAlbumDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    for (std::size_t slot = 0; slot < kScanPreviewIds.size(); ++slot)
        if (item.id == kScanPreviewIds[slot])
            return m_previews[slot] = new CStaticPic(Theme());
    if (item.kind == DlgItemKind::Custom)
        return MakeGroupFrame(QString::fromStdString(item.text));
    return CVadroDlg::CreateDlgItem(item);
}

bool CScanAlbumDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    m_builder.Start();
    return true;
}

void CScanAlbumDlg::done(int result)
{
    // Nothing reaches the window once it closes: the walk stops at its next
    // entry and the thread has ended before the modal run returns.
    StopScan();
    CVadroDlg::done(result);
}

QWidget* CScanAlbumDlg::MainWindow() const
{
    return parentWidget() != nullptr ? parentWidget()->window() : nullptr;
}

void CScanAlbumDlg::changeEvent(QEvent* event)
{
    CVadroDlg::changeEvent(event);
    QWidget* const main = MainWindow();
    if (event->type() != QEvent::WindowStateChange || main == nullptr)
        return;
    // A main window hidden in the tray stays hidden; a maximised one comes
    // back maximised.
    if (isMinimized() && main->isVisible() && !main->isMinimized())
        main->setWindowState(main->windowState() | Qt::WindowMinimized);
    else if (!isMinimized() && main->isMinimized())
        main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
}

bool CScanAlbumDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MainWindow() && event->type() == QEvent::WindowStateChange &&
        !static_cast<QWidget*>(watched)->isMinimized() && isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    return CVadroDlg::eventFilter(watched, event);
}

void CScanAlbumDlg::StopScan()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_builder.DetachCallback(this);
    m_builder.WaitForThread();
}

void CScanAlbumDlg::OnFileAdded(const std::string& fileGuid)
{
    (void)m_calls->Post([this, fileGuid] { FileAdded(fileGuid); });
}

void CScanAlbumDlg::OnScanningFolder(const std::string& folder)
{
    (void)m_calls->Post([this, folder] { SetItemText(*this, IDC_SCAN_FOLDER, QString::fromStdString(folder)); });
}

void CScanAlbumDlg::OnAlbumCreated(const std::string& albumName)
{
    (void)m_calls->Post([this, albumName] {
        ++m_albumsCreated;
        SetItemText(*this, IDC_SCAN_ALBUMS, QString::number(m_albumsCreated));
        SetItemText(*this, IDC_SCAN_LAST_ALBUM, QString::fromStdString(albumName));
    });
}

void CScanAlbumDlg::OnScanFinished()
{
    (void)m_calls->Post([this] {
        if (!m_stopped)
            accept();
    });
}

void CScanAlbumDlg::FileAdded(const std::string& fileGuid)
{
    ++m_filesAdded;
    SetItemText(*this, IDC_SCAN_FILES, QString::number(m_filesAdded));
    // Made on the picture worker and shown when it comes back: this thread
    // neither decodes nor waits for the queue the scan is filling. A file
    // without a preview leaves the slots as they are.
    (void)CFileThumbnailCmd::Request(fileGuid, kScanCullKey, m_calls->Poster(), [this](const FileThumbnail& preview) {
        if (preview.picture) // a file without a picture takes no slot
            ShowPreview(*preview.picture);
    });
}

void CScanAlbumDlg::ShowPreview(const Bitmap32& preview)
{
    const auto slot = static_cast<std::size_t>(m_nextSlot);
    m_pictures[slot] = ImageOverBitmap(preview).copy(); // the copy outlives the bitmap
    if (m_previews[slot]) {
        m_previews[slot]->SetPicture(&m_pictures[slot]);
        m_previews[slot]->repaint();
    }
    m_nextSlot = (m_nextSlot + 1) % kPreviewSlots;
}
