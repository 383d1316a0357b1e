/*
 * Implements path-based file helpers on POSIX calls, turning each wide path into UTF-8 right
 * before the call. Existence, size and reading go through ReadableFile, so all three refuse a
 * folder or an unreadable file in the same way; writing goes through AtomicFile. Nothing is kept
 * between calls, so a size from fileSize can be out of date by the time readWholeFile uses it.
 */
#include "adbanner/support/FileUtils.h"

#include "adbanner/support/AtomicFile.h"
#include "adbanner/support/StringUtils.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A descriptor of a file (not a folder) opened for reading, closed with the object.
class ReadableFile {
public:
    explicit ReadableFile(std::u16string_view path)
    {
        if (path.empty())
            return;
        m_fd = ::open(wideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        // Opening a folder with O_RDONLY succeeds, so fstat has to tell it from a file.
        if (m_fd >= 0 && (::fstat(m_fd, &info) != 0 || S_ISDIR(info.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
        // After a failed open this is 0, as info starts zeroed; after a refused folder it is the
        // folder's own size, so IsOpen has to be asked first.
        m_size = info.st_size;
    }
    ~ReadableFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    off_t Size() const { return m_size; }

private:
    int m_fd = -1;
    off_t m_size = 0;
};

bool EndsWithIgnoringCase(std::u16string_view name, std::u16string_view suffix)
{
    // The length test comes first because the subtraction would wrap around for a name shorter
    // than the suffix.
    return name.size() >= suffix.size() && toLowerWide(name.substr(name.size() - suffix.size())) == toLowerWide(suffix);
}

} // namespace

bool fileExists(std::u16string_view path)
{
    return ReadableFile(path).IsOpen();
}

bool isDirectory(std::u16string_view path)
{
    struct stat info {};
    return !path.empty() && ::stat(wideToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::int32_t fileSize(std::u16string_view path)
{
    const ReadableFile file(path);
    if (!file.IsOpen())
        return 0;
    if (file.Size() > std::numeric_limits<std::int32_t>::max())
        return -1;
    return static_cast<std::int32_t>(file.Size());
}

std::u16string pathSeparator()
{
    return u"/";
}

std::unique_ptr<char[]> readWholeFile(std::u16string_view path, std::int32_t size)
{
    const ReadableFile file(path);
    if (!file.IsOpen() || size < 0)
        return nullptr;
    auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(size));
    std::size_t done = 0;
    // One read may deliver less than asked, so each round goes on at `done`. For size 0 the loop
    // does not run and a non-null buffer comes back.
    while (done < static_cast<std::size_t>(size)) {
        const ssize_t got = ::read(file.Descriptor(), buffer.get() + done, static_cast<std::size_t>(size) - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return nullptr; // a short read is no whole file
        done += static_cast<std::size_t>(got);
    }
    return buffer;
}

bool writeWholeFile(std::u16string_view path, const char* bytes, std::int32_t length)
{
    if (path.empty() || length < 0 || (length > 0 && !bytes))
        return false;
    AtomicFile file(wideToUtf8(path));
    // When open or write fails, commit is skipped and the destructor removes the temporary file.
    return file.open() && file.write(bytes, static_cast<std::size_t>(length)) && file.commit(true);
}

std::int32_t deleteFile(std::u16string_view path)
{
    return ::unlink(wideToUtf8(path).c_str()) == 0 ? 0 : -1;
}

bool createDirectory(std::u16string_view path)
{
    return !path.empty() && ::mkdir(wideToUtf8(path).c_str(), 0777) == 0;
}

std::vector<std::u16string> listFiles(std::u16string_view folder, std::u16string_view extensions)
{
    std::vector<std::u16string> paths;
    const std::u16string prefix = std::u16string(folder) + pathSeparator();
    for (const std::u16string& extension : splitWide(extensions, u",")) {
        DIR* directory = ::opendir(wideToUtf8(folder).c_str());
        if (!directory)
            return paths;
        const std::u16string suffix = u"." + extension;
        while (const dirent* entry = ::readdir(directory)) {
            const std::u16string name = utf8ToWide(entry->d_name);
            // The test of the last character also drops the entries "." and "..".
            if (name.back() != u'.' && EndsWithIgnoringCase(name, suffix))
                paths.push_back(prefix + name);
        }
        ::closedir(directory);
    }
    return paths;
}

std::u16string fileTitle(std::u16string_view path)
{
    std::u16string_view name = path;
    if (const std::size_t cut = name.find_last_of(u"/\\"); cut != name.npos)
        name.remove_prefix(cut + 1);
    // The folders are cut off by now, so a dot in one of them does not count: "a.b/pic.tar.gz"
    // gives "pic.tar", and ".png" gives an empty title.
    if (const std::size_t dot = name.rfind(u'.'); dot != name.npos)
        name = name.substr(0, dot);
    return std::u16string(name);
}
