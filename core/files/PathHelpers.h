#pragma once

#include <cstdint>
#include <string>

// Stateless helpers over paths, files, special folders and temporary files.
// Paths are UTF-8 text with '/' as the folder separator; the names keep the
// word "Backslash" of the older code, but the separator is always '/'. A
// folder path made here ends with '/'. The MFC string type of older code is
// std::string here, so the CString forms take std::string as well.

// The file-name part: the text after the last '/' that is followed by a
// further character, so "/a/b" gives "b" and "/a/b/" gives "b/". `name` is
// emptied first; 0 when there is no file-name part (an empty path).
[[nodiscard]] int GetFileNameFromPath(const std::string& path, std::string& name);
[[nodiscard]] int GetFileNameFromPathStd(const std::string& path, std::string& name);

// Just after the last '/' of the path; the path itself when it has none.
// Null for a null path.
const char* FindFileNamePart(const char* path);

// The text after the last dot of the last path component, and 1; 0 when that
// component has no dot or ends with it.
[[nodiscard]] int GetFileExtension(const std::string& path, std::string& extension);

// Appends '/' unless the text already ends with one; an empty text becomes "/".
void EnsureTrailingBackslash(std::string& path);
// Appends '/' to a non-empty text unless it already ends with one; an empty
// text stays empty.
void EnsureTrailingBackslashStd(std::string& path);

// The path without its last component, with a trailing '/': "/a/b" gives
// "/a/", and "/a/b/" gives "/a/b/" (a trailing separator alone counts as the
// last component). 0 when no component can be removed: a text without '/' or
// the root alone.
[[nodiscard]] int GetParentFolder(const std::string& path, std::string& folder);
[[nodiscard]] int GetParentFolderCString(const std::string& path, std::string& folder);

// The last non-empty component, without separators ("/a/b/" gives "b");
// returns 1. Takes a string in place of a fixed buffer, so no length limit.
int GetLastPathComponent(const std::string& path, std::string& component);

// The folder of the running program's file, with a trailing '/'; 0 when it
// cannot be had.
[[nodiscard]] int GetModuleFolder(std::string& folder);

// Shell folder ids understood by GetSpecialFolder (the values of the system
// whose code this program grew from, as settings and callers name them).
enum ShellFolderId : int {
    CSIDL_DESKTOP = 0x00,
    CSIDL_PERSONAL = 0x05,
    CSIDL_MYMUSIC = 0x0d,
    CSIDL_MYVIDEO = 0x0e,
    CSIDL_COMMON_PROGRAMS = 0x17,
    CSIDL_APPDATA = 0x1a,
    CSIDL_LOCAL_APPDATA = 0x1c,
    CSIDL_INTERNET_CACHE = 0x20,
    CSIDL_COMMON_APPDATA = 0x23,
    CSIDL_SYSTEM = 0x25,
    CSIDL_PROGRAM_FILES = 0x26,
    CSIDL_MYPICTURES = 0x27,
};

// The folder of the id, with exactly one trailing '/', whether it exists or
// not: the user's documents, pictures, music, videos and desktop are the XDG
// user directories; application data is the user's config home, local
// application data the data home, the internet cache the cache home (each
// holding every program's files); program files are /usr/bin, the system
// /usr, the shared application data /var/lib and the shared programs
// /usr/share/applications. False for an id with no such folder.
[[nodiscard]] bool GetSpecialFolder(int folderId, std::string& folder);
[[nodiscard]] bool GetPersonalFolder(std::string& folder);
[[nodiscard]] bool GetProgramFilesFolder(std::string& folder);

// Changes the path into the first of "path", "<stem> (2)<ext>",
// "<stem> (3)<ext>", ... that names no file, folder or link. The extension
// is the text from the last dot of the last component; a path whose last
// component has no dot is all stem.
void MakeUniquePathName(std::string& path);

// 1 when a new subfolder can be made in the folder (one named by a new GUID
// text is made and removed again at once); 0 for an empty text or failure.
[[nodiscard]] int IsFolderWritable(const std::string& folder);

// A new file in the temporary folder, named by up to three characters of the
// prefix, six random characters and ".tmp". The file is made empty and kept
// in both forms, so no other process can take the name between this call
// and the caller's use; the caller removes it when done. `keep` is accepted
// for the older call shape. 0, with `path` unchanged, on failure or for a
// prefix holding a separator.
[[nodiscard]] int MakeTempFileName(std::string& path, const char* prefix, bool keep);
[[nodiscard]] int MakeTempFileNameStd(std::string& path, const char* prefix, bool keep);
