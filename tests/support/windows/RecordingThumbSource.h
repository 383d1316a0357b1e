#pragma once

#include "app/services/windows/StaticThumbPreview.h"

#include <QImage>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace tulk::test {

// The dialogs' previews without a profile's pictures: the albums asked for,
// one file per album ("<album>-1"), a thumbnail that names its file, and the
// files the viewer was opened on.
class RecordingThumbSource : public IThumbPreviewSource {
public:
    std::vector<std::string> AlbumFileKeys(const std::string& albumGuid) override
    {
        albums.push_back(albumGuid);
        return {albumGuid + "-1"};
    }
    // Answers at once.
    void Thumbnail(const std::string& fileKey, QObject& /*receiver*/,
                   std::function<void(std::optional<QImage>)> shown) override
    {
        QImage image(96, 96, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.setText(QStringLiteral("key"), QString::fromStdString(fileKey));
        shown(std::move(image));
    }
    void OpenItemViewer(QWidget& /*parent*/, const std::string& fileKey) override { opened.push_back(fileKey); }
    // Every thumbnail is at hand: nobody is asked.
    void PullThumbnail(const std::string&, QObject&, std::function<void(const QImage&)>) override {}

    // The file a shown thumbnail stands for; empty for none.
    static std::string KeyOf(const QImage* picture)
    {
        return picture != nullptr ? picture->text(QStringLiteral("key")).toStdString() : std::string();
    }

    std::vector<std::string> albums;
    std::vector<std::string> opened;
};

} // namespace tulk::test
