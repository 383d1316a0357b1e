#pragma once

#include "core/xml/SerializableXMLNode.h"
#include "media/graphs/ExtensionList.h"

#include <memory>

// "MediaExtensions.xml": which extensions are audio and video, and which of
// them the movie source opens. Each list is optional; on reading, the first
// element of each name counts and the root may have any name.
class MediaExtensionsDocument : public SerializableXMLNode {
public:
    static constexpr const char* kAudio = "AudioExtensions";
    static constexpr const char* kVideo = "VideoExtensions";
    static constexpr const char* kQuickTimeAudio = "QTAudioExtensions";
    static constexpr const char* kQuickTimeVideo = "QTVideoExtensions";

    void Read(const XmlElement& element) override;
    void Write(XmlWriter& writer) const override;

    std::unique_ptr<ExtensionList> audio;
    std::unique_ptr<ExtensionList> video;
    std::unique_ptr<ExtensionList> quickTimeAudio;
    std::unique_ptr<ExtensionList> quickTimeVideo;
};
