/*
 * Packs a dragged set of item keys into bytes for QMimeData and reads it back, and lists local
 * files as URLs for other drop targets. The layout is a count, the keys, kind, source and the
 * collection key, with numbers in little-endian order; Serialize and Load must keep the same order
 * and widths. Load goes through ArchiveReader and gives null when the bytes run short.
 * CacheCollection adds the file list only for the kind kOwnFiles.
 */
#include "app/services/VadroDragDropCollection.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QUrl>

namespace {

QString Format()
{
    return QString::fromLatin1(kVadroDragDropFormat);
}

QString UriList()
{
    return QStringLiteral("text/uri-list");
}

void PutLittle(std::string& out, std::uint32_t value, int bytes)
{
    // The lowest byte goes first: 0x1234 in 2 bytes becomes 34 12.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

void PutString(std::string& out, const std::string& text)
{
    const auto length = static_cast<std::uint32_t>(text.size());
    // The length takes 1, 3 or 7 bytes: 254 is FE, 300 is FF 2C 01, 65534 is FF FF FF FE FF 00 00.
    // 65534 skips the 2-byte form because TakeLength reads FFFE there as the UTF-16 marker.
    if (length < 0xFF) {
        PutLittle(out, length, 1);
    } else if (length < 0xFFFE) {
        PutLittle(out, 0xFF, 1);
        PutLittle(out, length, 2);
    } else {
        PutLittle(out, 0xFF, 1);
        PutLittle(out, 0xFFFF, 2);
        PutLittle(out, length, 4);
    }
    out += text;
}

// Reads from untrusted bytes: every Take checks what is left before reading.
class ArchiveReader {
public:
    explicit ArchiveReader(const std::string& bytes) : bytes_(bytes) {}

    bool Take(std::uint32_t& value, int size)
    {
        // pos_ never passes the end, so this subtraction cannot wrap below zero.
        if (bytes_.size() - pos_ < static_cast<std::size_t>(size))
            return false;
        value = 0;
        for (int i = 0; i < size; ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_ + static_cast<std::size_t>(i)]))
                     << (8 * i);
        pos_ += static_cast<std::size_t>(size);
        return true;
    }

    bool TakeCount(std::uint32_t& count)
    {
        // In the 2-byte count FFFF says that the real one follows in 4 bytes; 65535 itself is
        // therefore written the long way.
        if (!Take(count, 2))
            return false;
        return count != 0xFFFF || Take(count, 4);
    }

    bool TakeString(std::string& text)
    {
        bool wide = false;
        std::uint32_t length = 0;
        if (!TakeLength(length))
            return false;
        if (length == 0xFFFFFFFEu) {
            // The UTF-16 marker: the real length follows in the same form.
            wide = true;
            if (!TakeLength(length) || length == 0xFFFFFFFEu)
                return false;
        }
        // Worked out in 64 bits: a length of 0x80000000 doubled would wrap to 0 in 32 bits and
        // pass the check.
        const std::uint64_t size = std::uint64_t{length} * (wide ? 2 : 1);
        if (bytes_.size() - pos_ < size)
            return false;
        const char* start = bytes_.data() + pos_;
        pos_ += static_cast<std::size_t>(size);
        if (!wide) {
            text.assign(start, static_cast<std::size_t>(size));
            return true;
        }
        // Allocated only after the check on what is left, so the length cannot ask for more units
        // than the bytes hold. Pairs are put together low byte first, whatever the machine's byte
        // order.
        std::u16string units(length, u'\0');
        for (std::uint32_t i = 0; i < length; ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(start[2 * i])
                                             | (static_cast<unsigned char>(start[2 * i + 1]) << 8));
        text = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
        return true;
    }

    [[nodiscard]] std::size_t Left() const { return bytes_.size() - pos_; }

private:
    // The prefix of an archive string; 0xFFFFFFFE stands for the UTF-16 marker.
    bool TakeLength(std::uint32_t& length)
    {
        if (!Take(length, 1))
            return false;
        if (length < 0xFF)
            return true;
        if (!Take(length, 2))
            return false;
        // The 2-byte FFFE is widened to the marker value, and the last line refuses that value as
        // a 4-byte length, so a marker and a real length cannot be confused.
        if (length == 0xFFFE) {
            length = 0xFFFFFFFEu;
            return true;
        }
        if (length < 0xFFFF)
            return true;
        return Take(length, 4) && length != 0xFFFFFFFEu;
    }

    // Only a reference: the bytes must outlive the reader.
    const std::string& bytes_;
    std::size_t pos_ = 0;
};

} // namespace

std::string CVadroDragDropCollection::Serialize() const
{
    std::string out;
    const auto count = static_cast<std::uint32_t>(itemKeys.size());
    if (count < 0xFFFF) {
        PutLittle(out, count, 2);
    } else {
        PutLittle(out, 0xFFFF, 2);
        PutLittle(out, count, 4);
    }
    for (const std::string& key : itemKeys)
        PutString(out, key);
    // Signed values go out as their 32-bit pattern, -1 as FF FF FF FF, and Load casts them back.
    PutLittle(out, static_cast<std::uint32_t>(kind), 4);
    PutLittle(out, static_cast<std::uint32_t>(source), 4);
    PutString(out, collectionKey);
    return out;
}

std::unique_ptr<CVadroDragDropCollection> CVadroDragDropCollection::Load(const std::string& bytes)
{
    ArchiveReader in(bytes);
    std::uint32_t count = 0;
    if (!in.TakeCount(count))
        return nullptr;
    auto collection = std::make_unique<CVadroDragDropCollection>();
    // Each key takes at least one byte: a count beyond the bytes left is a lie,
    // and refusing it early keeps a forged count from reserving memory.
    if (count > in.Left())
        return nullptr;
    collection->itemKeys.resize(count);
    for (std::string& key : collection->itemKeys) {
        if (!in.TakeString(key))
            return nullptr;
    }
    std::uint32_t kind = 0;
    std::uint32_t source = 0;
    if (!in.Take(kind, 4) || !in.Take(source, 4) || !in.TakeString(collection->collectionKey))
        return nullptr;
    collection->kind = static_cast<std::int32_t>(kind);
    collection->source = static_cast<std::int32_t>(source);
    // Bytes left after the collection key are ignored.
    return collection;
}

std::unique_ptr<CVadroDragDropCollection> CVadroDragDropCollection::LoadFromDataObject(const QMimeData& data)
{
    if (!data.hasFormat(Format()))
        return nullptr;
    // The copy keeps the length, so zero bytes inside the data survive.
    return Load(data.data(Format()).toStdString());
}

void CacheCollection(QMimeData& data, const CVadroDragDropCollection& collection, const LocalFileLookup& lookUp)
{
    const std::string bytes = collection.Serialize();
    data.setData(Format(), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (collection.kind == CVadroDragDropCollection::kOwnFiles)
        CacheDroppedFileNames(data, collection.itemKeys, lookUp);
}

void CacheDroppedFileNames(QMimeData& data, const std::vector<std::string>& itemKeys, const LocalFileLookup& lookUp)
{
    std::vector<std::string> names;
    for (const std::string& key : itemKeys) {
        // An empty lookUp or a key without a path gives no name, so the list may be shorter than
        // itemKeys.
        std::string name = lookUp ? lookUp(key) : std::string();
        if (!name.empty())
            names.push_back(std::move(name));
    }
    CacheFileDropData(data, names);
}

void CacheFileDropData(QMimeData& data, const std::vector<std::string>& fileNames)
{
    QList<QUrl> urls;
    for (const std::string& name : fileNames)
        urls.append(QUrl::fromLocalFile(QString::fromStdString(name)));
    // An empty list still tells a drop target that local files were dragged.
    data.setData(UriList(), QByteArray());
    // setUrls writes the same text/uri-list entry, so it replaces the empty one.
    if (!urls.isEmpty())
        data.setUrls(urls);
}

bool ReadDroppedFileNames(const QMimeData& data, std::vector<std::string>& names)
{
    // The result tells only whether the format is there; names may still get nothing, as with an
    // empty list. Names are appended to what the caller has, and URLs that are not local files are
    // skipped.
    if (!data.hasFormat(UriList()))
        return false;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            names.push_back(url.toLocalFile().toStdString());
    }
    return true;
}
