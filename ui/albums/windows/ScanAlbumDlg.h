#pragma once

#include "ui/albums/ScanAlbumBuilderProgressCallback.h"
#include "ui/controls/VadroDlg.h"

#include <QImage>

#include <array>
#include <memory>
#include <string>

class Bitmap32;
class CStaticPic;
class ScanAlbumBuilder;
namespace platform {
class QtCallQueue;
}

// The progress window of a folder scan: starts the builder's thread when it
// opens and shows the folder being walked, the albums made, the files
// recorded and previews of the last eight files. The scan thread reaches it
// only through posted calls; closing it detaches from the builder, so the
// walk stops at its next entry, and waits for the thread to end.
class CScanAlbumDlg : public CVadroDlg, public IScanAlbumBuilderProgressCallback {
public:
    static constexpr int kPreviewSlots = 8;

    // Attaches itself to the builder, which must outlive the window.
    CScanAlbumDlg(ScanAlbumBuilder& builder, QWidget* parent);
    ~CScanAlbumDlg() override;

    int FilesAdded() const { return m_filesAdded; }
    int AlbumsCreated() const { return m_albumsCreated; }
    // The picture a preview slot shows (null when none yet).
    const QImage* Preview(int slot) const;

    // Called on the scan thread; they only post.
    void OnFileAdded(const std::string& fileGuid) override;
    void OnScanningFolder(const std::string& folder) override;
    void OnAlbumCreated(const std::string& albumName) override;
    void OnScanFinished() override;
    bool IsCancelled() override { return false; }

protected:
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;
    bool OnInitDialog() override;
    void done(int result) override;
    // Minimised, the window takes the main window along; restored, it
    // brings it back. The main window restored brings the window back.
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FileAdded(const std::string& fileGuid);
    void ShowPreview(const Bitmap32& preview);
    void StopScan();
    // The program's window the scan was started over, or null.
    QWidget* MainWindow() const;

    ScanAlbumBuilder& m_builder;
    int m_filesAdded = 0;
    int m_albumsCreated = 0;
    int m_nextSlot = 0;
    std::array<CStaticPic*, kPreviewSlots> m_previews{};
    std::array<QImage, kPreviewSlots> m_pictures;
    bool m_stopped = false;
    std::unique_ptr<platform::QtCallQueue> m_calls;
};
