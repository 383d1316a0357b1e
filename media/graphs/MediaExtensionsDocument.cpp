/*
 * Maps the four optional extension lists to and from child elements of one XML root, with a null
 * pointer standing for an absent list in both directions.
 */
#include "media/graphs/MediaExtensionsDocument.h"

#include "core/xml/XmlElement.h"
#include "core/xml/XmlWriter.h"

namespace {

std::unique_ptr<ExtensionList> ReadList(const XmlElement& root, const char* name)
{
    // Null keeps a missing element apart from one that is present but empty; writing then leaves
    // out the missing one.
    const XmlElement* element = root.GetFirstChild(name);
    if (!element)
        return nullptr;
    auto list = std::make_unique<ExtensionList>(name);
    list->Read(*element);
    return list;
}

} // namespace

void MediaExtensionsDocument::Read(const XmlElement& element)
{
    audio = ReadList(element, kAudio);
    video = ReadList(element, kVideo);
    quickTimeAudio = ReadList(element, kQuickTimeAudio);
    quickTimeVideo = ReadList(element, kQuickTimeVideo);
}

void MediaExtensionsDocument::Write(XmlWriter& writer) const
{
    writer.StartElement("MediaExtensions");
    for (const auto* list : {audio.get(), video.get(), quickTimeAudio.get(), quickTimeVideo.get()})
        if (list)
            list->Write(writer);
    writer.EndElement();
}
